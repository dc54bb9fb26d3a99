// Appended to emscripten's runtime (--post-js): shorter ways to the same answers, for what the
// game asks of it on every frame.

// The game opens and reads its pictures on every
// animation step; each open and stat of "Data/ember3.bmp" makes emscripten's file system split,
// filter and join the path a few times over, in its PATH and PATH_FS helpers. A path with no
// empty, "." or ".." part is already normal: these give the same answers without that work, and
// hand every other path to emscripten's own code.
(function() {
  const unusual = /\/\/|(^|\/)\.\.?(\/|$)/;
  const plain = path => typeof path === 'string' && path !== '' && !unusual.test(path);
  const withoutTrailingSlash = path => path.length > 1 && path.endsWith('/') ? path.slice(0, -1) : path;

  const normalize = PATH.normalize;
  PATH.normalize = path => plain(path) ? path : normalize(path);

  const normalizeArray = PATH.normalizeArray;
  PATH.normalizeArray = (parts, allowAboveRoot) =>
    parts.some(part => part === '.' || part === '..') ? normalizeArray(parts, allowAboveRoot) : parts;

  // The file system's walk down a path, a part at a time.
  const join2 = PATH.join2;
  PATH.join2 = (left, right) => plain(left) && plain(right) && right[0] !== '/'
    ? (left === '/' ? '' : withoutTrailingSlash(left)) + '/' + right : join2(left, right);

  // The file system's own call: the current folder, then a path (absolute, or relative to it).
  const resolve = PATH_FS.resolve;
  PATH_FS.resolve = function(...paths) {
    if (paths.length !== 2 || !paths.every(plain) || paths[0][0] !== '/') return resolve(...paths);
    const [folder, path] = paths.map(withoutTrailingSlash);
    if (path[0] === '/') return path;
    return (folder === '/' ? '' : folder) + '/' + path;
  };
})();

// The file system reads each path the game passes (UTF8ToString). A string of more than 16
// bytes goes to TextDecoder, whose call costs more than the decoding of a short one: a short
// ASCII string is read here; any other goes to emscripten's own code, which gives the same
// answer for ASCII.
(function() {
  const longest = 64;
  const decode = UTF8ArrayToString;
  UTF8ArrayToString = function(heap, start, most) {
    const end = start + most;
    let text = '';
    for (let at = start; heap[at] && !(at >= end); ++at) {
      if (heap[at] >= 0x80 || at - start >= longest) return decode(heap, start, most);
      text += String.fromCharCode(heap[at]);
    }
    return text;
  };
})();
