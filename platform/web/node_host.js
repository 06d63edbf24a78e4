// SPDX-License-Identifier: MIT
// Under Node, zumidox.js is the headless program: it reads the WebAssembly beside it, sees
// the host's files where they are, and writes its standard output and error as raw bytes.
if (typeof process === 'object' && process.versions && process.versions.node) {
  const fs = require('fs');
  Module['wasmBinary'] = fs.readFileSync(require('path').join(__dirname, 'zumidox.wasm'));
  Module['preRun'] = [function () {
    const streams = [1, 2].map((fd) => {
      let bytes = [];
      const flush = () => {
        if (bytes.length > 0) fs.writeSync(fd, Buffer.from(bytes));
        bytes = [];
      };
      // Standard error goes out line by line, standard output in large pieces.
      const put = (byte) => {
        if (byte === null) return;
        bytes.push(byte);
        if (bytes.length >= 65536 || (fd === 2 && byte === 10)) flush();
      };
      process.on('exit', flush);
      return put;
    });
    FS.init(null, streams[0], streams[1]);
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
