// What a program under node does with the machine's own files
// (-sNODERAWFS=1) where emscripten's own calls fall short.
//
// fsync and fdatasync: emscripten's answer success without flushing
// anything, so the preference store's write-then-rename would not be durable
// under node. These flush the file (or folder) through node's fs.fsyncSync,
// and report its error as an errno.
//
// mkdir: a folder that is there answers EEXIST without an error thrown
// through node (which captures its stack, some twenty times the cost of a
// look at the path): the preference store makes its folder before every
// write. A path that is not there is made as emscripten makes it.
//
// fd_write: the C library writes a buffered line and what follows it as two
// pieces, the second empty when a stream is flushed (the journal, a line at
// a time); emscripten's own writes each piece with its own call of node's
// fs.writeSync, the empty one too. Empty pieces are left out here.
mergeInto(LibraryManager.library, {
  $nodeSyncFd__deps: ['$FS', '$SYSCALLS', '$ERRNO_CODES'],
  $nodeSyncFd: function(fd) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      // A stream of emscripten's own devices (the terminal) has nothing on
      // the disk.
      if (!stream.stream_ops) fs.fsyncSync(stream.nfd);
      return 0;
    } catch (e) {
      if (e instanceof FS.ErrnoError) return e.errno;
      if (e.code && ERRNO_CODES[e.code]) return ERRNO_CODES[e.code];
      throw e;
    }
  },
  fd_sync__deps: ['$nodeSyncFd'],
  fd_sync__sig: 'ii',
  fd_sync: function(fd) {
    return nodeSyncFd(fd);
  },
  __syscall_fdatasync__deps: ['$nodeSyncFd'],
  __syscall_fdatasync__sig: 'ii',
  __syscall_fdatasync: function(fd) {
    return -nodeSyncFd(fd);
  },
  __syscall_mkdir__deps: ['$SYSCALLS', '$FS', '$ERRNO_CODES'],
  __syscall_mkdir__sig: 'iii',
  __syscall_mkdir: function(path, mode) {
    try {
      path = SYSCALLS.getStr(path);
      // existsSync follows a link: one that leads nowhere is left to mkdir,
      // which answers EEXIST for it too.
      if (fs.existsSync(path)) return -ERRNO_CODES.EEXIST;
      return SYSCALLS.doMkdir(path, mode);
    } catch (e) {
      if (!(e instanceof FS.ErrnoError)) throw e;
      return -e.errno;
    }
  },
  fd_write__deps: ['$FS', '$SYSCALLS'],
  fd_write__sig: 'iiiii',
  fd_write: function(fd, iov, iovcnt, pnum) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      var num = 0;
      for (var i = 0; i < iovcnt; i++) {
        var ptr = {{{ makeGetValue('iov', 'i*8', 'i32') }}};
        var len = {{{ makeGetValue('iov', 'i*8 + 4', 'i32') }}};
        if (len == 0) continue;
        var curr = FS.write(stream, HEAP8, ptr, len);
        if (curr < 0) {
          num = -1;
          break;
        }
        num += curr;
      }
      {{{ makeSetValue('pnum', 0, 'num', 'i32') }}};
      return 0;
    } catch (e) {
      if (!(e instanceof FS.ErrnoError)) throw e;
      return e.errno;
    }
  },
});
