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
//
// open, and the reads and writes of a file of the disk: emscripten's own go
// through a wrapper that copies its arguments, a node Buffer made for each
// call, and at open a second look at the file by its path (lstat) besides
// the fstat of the file opened. These call node's fs directly with the
// program's memory, and take the file's kind from the fstat alone: a file
// opened through a symbolic link has the kind of the file it leads to, as
// the kernel's own open gives it. A file that cannot be used after it was
// opened (O_DIRECTORY asked of one that is not a folder) is closed again;
// emscripten's left it open. Streams of emscripten's own devices, and a
// file opened to append, take emscripten's way.
mergeInto(LibraryManager.library, {
  $nodeErrno__deps: ['$FS', '$ERRNO_CODES'],
  $nodeErrno: function(e) {
    if (e instanceof FS.ErrnoError) return e.errno;
    if (e.code && ERRNO_CODES[e.code]) return ERRNO_CODES[e.code];
    throw e;
  },
  // Node's flags for each set of the program's flags met so far.
  $nodeOpenFlags: {},
  __syscall_open__deps: ['$FS', '$SYSCALLS', '$NODEFS', '$NODERAWFS', '$nodeErrno', '$nodeOpenFlags'],
  __syscall_open__sig: 'iiii',
  __syscall_open: function(path, flags, varargs) {
    SYSCALLS.varargs = varargs;
    var nfd = -1;
    try {
      var pathname = SYSCALLS.getStr(path);
      var mode = varargs ? SYSCALLS.get() : 0;
      var nodeFlags = nodeOpenFlags[flags];
      if (nodeFlags === undefined) nodeFlags = nodeOpenFlags[flags] = NODEFS.flagsForNode(flags);
      nfd = fs.openSync(pathname, nodeFlags, mode);
      var st = fs.fstatSync(nfd);
      if ((flags & {{{ cDefine('O_DIRECTORY') }}}) && !st.isDirectory()) {
        throw new FS.ErrnoError({{{ cDefine('ENOTDIR') }}});
      }
      var fd = FS.nextfd(nfd);
      FS.streams[fd] = {
        fd: fd, nfd: nfd, position: 0, path: pathname, flags: flags, seekable: true,
        node: { id: st.ino, mode: st.mode, node_ops: NODERAWFS, path: pathname }
      };
      return fd;
    } catch (e) {
      if (nfd >= 0) {
        try { fs.closeSync(nfd); } catch (ignored) {}
      }
      return -nodeErrno(e);
    }
  },
  // A stream whose reads and writes go straight to node: a file of the disk
  // or a standard stream, not opened to append.
  $nodeDirectStream: function(stream) {
    return !stream.stream_ops && !(stream.flags & {{{ cDefine('O_APPEND') }}});
  },
  fd_read__deps: ['$FS', '$SYSCALLS', '$nodeDirectStream', '$nodeErrno'],
  fd_read__sig: 'iiiii',
  fd_read: function(fd, iov, iovcnt, pnum) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      var num;
      if (!nodeDirectStream(stream)) {
        num = SYSCALLS.doReadv(stream, iov, iovcnt);
      } else {
        num = 0;
        for (var i = 0; i < iovcnt; i++) {
          var ptr = {{{ makeGetValue('iov', 'i*8', 'i32') }}};
          var len = {{{ makeGetValue('iov', 'i*8 + 4', 'i32') }}};
          var curr = fs.readSync(stream.nfd, HEAPU8, ptr, len, stream.seekable ? stream.position : null);
          stream.position += curr;
          num += curr;
          if (curr < len) break;
        }
      }
      {{{ makeSetValue('pnum', 0, 'num', 'i32') }}};
      return 0;
    } catch (e) {
      return nodeErrno(e);
    }
  },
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
  fd_write__deps: ['$FS', '$SYSCALLS', '$nodeDirectStream', '$nodeErrno'],
  fd_write__sig: 'iiiii',
  fd_write: function(fd, iov, iovcnt, pnum) {
    try {
      var stream = SYSCALLS.getStreamFromFD(fd);
      var direct = nodeDirectStream(stream);
      var num = 0;
      for (var i = 0; i < iovcnt; i++) {
        var ptr = {{{ makeGetValue('iov', 'i*8', 'i32') }}};
        var len = {{{ makeGetValue('iov', 'i*8 + 4', 'i32') }}};
        if (len == 0) continue;
        var curr;
        if (direct) {
          curr = fs.writeSync(stream.nfd, HEAPU8, ptr, len, stream.seekable ? stream.position : null);
          stream.position += curr;
        } else {
          curr = FS.write(stream, HEAP8, ptr, len);
        }
        if (curr < 0) {
          num = -1;
          break;
        }
        num += curr;
      }
      {{{ makeSetValue('pnum', 0, 'num', 'i32') }}};
      return 0;
    } catch (e) {
      return nodeErrno(e);
    }
  },
});
