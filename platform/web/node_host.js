// SPDX-License-Identifier: MIT
// Under Node, zumidox.js is the headless program: it reads the WebAssembly beside it, sees
// the host's files where they are, and writes its standard output and error as raw bytes.
if (typeof process === 'object' && process.versions && process.versions.node) {
  const fs = require('fs');
  Module['wasmBinary'] = fs.readFileSync(require('path').join(__dirname, 'zumidox.wasm'));
  Module['preRun'] = [function () {
    FS.init(null, null, null);
    // Whole writes go straight to the host's descriptor: a call into JavaScript for each byte
    // cost more than the game.
    for (const fd of [1, 2]) {
      const stream = FS.getStream(fd);
      stream.stream_ops = Object.assign({}, stream.stream_ops, {
        write: (s, buffer, offset, length) => {
          try {
            for (let done = 0; done < length;) done += fs.writeSync(fd, buffer, offset + done, length - done);
          } catch (e) {
            throw new FS.ErrnoError(ERRNO_CODES[e.code] || ERRNO_CODES.EIO);
          }
          return length;
        },
      });
    }
    for (const name of fs.readdirSync('/')) {
      if (name === 'dev' || name === 'proc') continue;
      let isDirectory = false;
      try {
        isDirectory = fs.statSync('/' + name).isDirectory();
      } catch (e) {
        continue;
      }
      if (!isDirectory) continue;
      try {
        FS.mkdir('/' + name);
      } catch (e) {
        // /tmp and /home are there already; the host's take their place.
      }
      FS.mount(NODEFS, { root: '/' + name }, '/' + name);
    }
    FS.chdir(process.cwd());
  }];
}
