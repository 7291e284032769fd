// Stands in for the browser's database under node, which has none: the data
// folder is still mounted as IDBFS and copied with FS.syncfs, and only the
// database's side of a copy is made up here. A read from the database puts in
// a store file that is not the store's JSON; every copy to it takes a few
// milliseconds, and the copies are counted, as are those running at once.
Module.preRun = Module.preRun || [];
Module.preRun.push(function() {
  globalThis.indexedDB = {};
  var db = Module.storageDatabase = {copies: 0, running: 0, mostAtOnce: 0, reads: 0, overlaps: 0};
  IDBFS.syncfs = function(mount, populate, done) {
    if (populate) {
      db.reads++;
      FS.writeFile(mount.mountpoint + '/prefs.json', 'not the store');
      setTimeout(function() { done(null); }, 2);
      return;
    }
    db.copies++;
    db.running++;
    if (db.running > 1) db.overlaps++;
    db.mostAtOnce = Math.max(db.mostAtOnce, db.running);
    setTimeout(function() {
      db.running--;
      done(null);
    }, 5);
  };
});
