// fsync and fdatasync for programs run under node on the machine's own files
// (-sNODERAWFS=1): emscripten's own answer success without flushing
// anything, so the preference store's write-then-rename would not be durable
// under node. These flush the file (or folder) through node's fs.fsyncSync,
// and report its error as an errno.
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
});
