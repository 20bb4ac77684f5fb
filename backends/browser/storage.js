// The data folder's copy in the browser's IndexedDB, read at start and written after every
// change (backends/browser/Storage.h says what the game relies on).
//
// The database keeps the layout emscripten's IDBFS gave it (database named after the folder,
// version 21, object store FILE_DATA of {timestamp, mode, contents} by path), so what earlier
// visits stored is read as it stands. Unlike IDBFS, one odd entry never takes the whole store
// with it: an entry that cannot be used (a bad timestamp, no contents, over the size limit)
// is set aside (left as it is, its key on a list that later visits skip) and the rest is
// read. Limits apply while reading: at most MAX_ENTRIES entries and MAX_ENTRY_BYTES per file.
// Opening and writing give up after a timeout instead of leaving the page on "Loading..." or
// a write pending for good.
//
// One tab at a time writes: the first takes a Web Lock on the folder, and a second tab loads
// the same progress but stores nothing, so a stale tab can never put storage back.
var PrismStorage = (function () {
  'use strict';
  var DB_VERSION = 21;
  var STORE = 'FILE_DATA';
  var MAX_ENTRIES = 1000;
  var MAX_ENTRY_BYTES = 1 << 20;
  var TIMEOUT_MS = 8000;
  var s = { db: null, dir: '', owner: true, stored: {}, aside: {}, notice: null };

  function warn(text) { console.warn('IndexedDB: ' + text); }

  // Calls done once, with the first answer or the timeout's.
  function once(done) {
    var called = false;
    var timer = setTimeout(function () { finish('timed out'); }, TIMEOUT_MS);
    function finish(error, value) {
      if (called) return;
      called = true;
      clearTimeout(timer);
      done(error, value);
    }
    return finish;
  }

  function openDb(name, done) {
    var finish = once(done);
    var req;
    try {
      req = indexedDB.open(name, DB_VERSION);
    } catch (e) {
      return finish(String(e));
    }
    req.onupgradeneeded = function (e) {
      var db = e.target.result;
      var store = db.objectStoreNames.contains(STORE) ? e.target.transaction.objectStore(STORE) : db.createObjectStore(STORE);
      if (!store.indexNames.contains('timestamp')) store.createIndex('timestamp', 'timestamp', { unique: false });
    };
    req.onsuccess = function () { finish(null, req.result); };
    req.onerror = function (e) {
      e.preventDefault();
      finish(String(req.error));
    };
  }

  function isDir(mode) { return (mode & 61440) === 16384; }
  function isFile(mode) { return (mode & 61440) === 32768; }

  // Why an entry cannot be used, or '' when it can.
  function problem(v) {
    if (!v || typeof v !== 'object' || typeof v.mode !== 'number') return 'not an entry';
    if (!(v.timestamp instanceof Date) || isNaN(v.timestamp.getTime())) return 'a bad timestamp';
    if (isDir(v.mode)) return '';
    if (!isFile(v.mode)) return 'neither a file nor a folder';
    if (!(v.contents instanceof Uint8Array)) return 'no contents';
    if (v.contents.length > MAX_ENTRY_BYTES) return 'larger than ' + MAX_ENTRY_BYTES + ' bytes';
    return '';
  }

  function place(path, v) {
    if (isDir(v.mode)) {
      FS.mkdirTree(path);
      return;
    }
    // A folder entry may be missing: the file's folder is made for it.
    FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
    FS.writeFile(path, v.contents);
    FS.utime(path, v.timestamp.getTime(), v.timestamp.getTime());
  }

  // Entries that cannot be used stay where they are, untouched (nothing is lost, nothing
  // copied), and their keys go on a list beside the folder's entries that later visits skip
  // without reading them again.
  function asideKey() { return s.dir + '.set-aside'; }

  function setAside(bad) {
    if (!s.owner || bad.length === 0) return;
    try {
      var tx = s.db.transaction([STORE], 'readwrite');
      var store = tx.objectStore(STORE);
      bad.forEach(function (k) { s.aside[k] = true; });
      var list = Object.keys(s.aside);
      store.put({ timestamp: new Date(), mode: 33188, keys: list }, asideKey());
      tx.onerror = function (e) { e.preventDefault(); };
    } catch (e) {
      warn('entries could not be set aside: ' + e);
    }
  }

  // Reads the entries below the folder one at a time, so no more than one is held at once.
  function load(done) {
    var keys;
    try {
      var tx = s.db.transaction([STORE], 'readonly');
      var req = tx.objectStore(STORE).getAllKeys(null, 100 * MAX_ENTRIES);
      req.onerror = function (e) {
        e.preventDefault();
        done(String(req.error));
      };
      var asideReq = tx.objectStore(STORE).get(asideKey());
      asideReq.onsuccess = function () {
        var v = asideReq.result;
        if (v && Array.isArray(v.keys)) v.keys.forEach(function (k) { if (typeof k === 'string') s.aside[k] = true; });
      };
      req.onsuccess = function () {
        keys = req.result.filter(function (k) {
          return typeof k === 'string' && k.indexOf(s.dir + '/') === 0;
        });
        tx.oncomplete = function () {
          keys = keys.filter(function (k) { return !s.aside[k]; });
          if (keys.length > MAX_ENTRIES) {
            warn(keys.length + ' entries; only the first ' + MAX_ENTRIES + ' are read');
            keys.length = MAX_ENTRIES;
          }
          next(0, []);
        };
      };
    } catch (e) {
      return done(String(e));
    }
    function next(i, bad) {
      if (i === keys.length) {
        setAside(bad);
        return done(null);
      }
      var key = keys[i];
      var req;
      try {
        req = s.db.transaction([STORE], 'readonly').objectStore(STORE).get(key);
      } catch (e) {
        return done(String(e));
      }
      req.onerror = function (e) {
        e.preventDefault();
        warn(key + ' cannot be read: ' + req.error);
        next(i + 1, bad);
      };
      req.onsuccess = function () {
        var v = req.result;
        var why = problem(v);
        if (!why) {
          try {
            place(key, v);
            s.stored[key] = v.timestamp.getTime();
          } catch (e) {
            why = String(e);
          }
        }
        if (why) {
          warn(key + ' is set aside (' + why + '); the other entries are read');
          bad.push(key);
        }
        next(i + 1, bad);
      };
    }
  }

  // Status: 1 ready, 2 unavailable, 3 read but written by another tab.
  function mount(dir, setStatus) {
    s.dir = dir;
    try {
      FS.mkdirTree(dir);
    } catch (e) {
      warn(String(e));
      return setStatus(2);
    }
    if (typeof indexedDB === 'undefined' || !indexedDB) {
      warn('not offered by this browser');
      return setStatus(2);
    }
    var start = function () {
      openDb(dir, function (error, db) {
        if (error) {
          warn('cannot be opened: ' + error);
          return setStatus(2);
        }
        s.db = db;
        load(function (loadError) {
          if (loadError) {
            warn('cannot be read: ' + loadError);
            return setStatus(2);
          }
          setStatus(s.owner ? 1 : 3);
        });
      });
    };
    var locks = typeof navigator !== 'undefined' && navigator.locks;
    if (!locks) return start();
    try {
      locks.request('prismrun-storage:' + dir, { ifAvailable: true }, function (lock) {
        s.owner = !!lock;
        start();
        // Held while the page lives.
        return lock ? new Promise(function () {}) : undefined;
      }).catch(function (e) {
        warn('no lock: ' + e);
      });
    } catch (e) {
      start();
    }
  }

  function walk(path, out) {
    var st = FS.lstat(path);
    out.push({ path: path, mode: st.mode, time: st.mtime.getTime() });
    if (!isDir(st.mode)) return;
    FS.readdir(path).forEach(function (name) {
      if (name !== '.' && name !== '..') walk(path + '/' + name, out);
    });
  }

  // Copies out what changed since the last copy in one transaction: storage holds the old
  // files or the new ones. done(error) with '' on success.
  function store(done) {
    var finish = once(done);
    if (!s.owner || !s.db) return finish('');
    var local = [];
    try {
      walk(s.dir, local);
    } catch (e) {
      return finish(String(e));
    }
    local.shift();  // the folder itself is the mount point
    var now = {};
    try {
      var tx = s.db.transaction([STORE], 'readwrite');
      var os = tx.objectStore(STORE);
      local.forEach(function (f) {
        if (!isDir(f.mode) && !isFile(f.mode)) return;
        now[f.path] = f.time;
        if (s.stored[f.path] === f.time) return;
        var entry = { timestamp: new Date(f.time), mode: f.mode };
        if (isFile(f.mode)) entry.contents = FS.readFile(f.path);
        os.put(entry, f.path);
        // A file the game made where an unusable entry was set aside replaces it for good.
        if (s.aside[f.path]) {
          delete s.aside[f.path];
          os.put({ timestamp: new Date(), mode: 33188, keys: Object.keys(s.aside) }, asideKey());
        }
      });
      Object.keys(s.stored).forEach(function (path) {
        if (!(path in now)) os.delete(path);
      });
      tx.oncomplete = function () {
        s.stored = now;
        finish('');
      };
      tx.onabort = function () { finish(String(tx.error || 'the write was aborted')); };
      tx.onerror = function (e) { e.preventDefault(); };
    } catch (e) {
      try {
        if (tx) tx.abort();
      } catch (ignored) {}
      finish(String(e));
    }
  }

  // A line at the foot of the page, over the game, for what the player must know.
  function notice(text) {
    if (!s.notice) {
      if (!text) return;
      s.notice = document.createElement('div');
      s.notice.id = 'storage-notice';
      s.notice.style.cssText = 'position:absolute;left:4%;right:4%;bottom:3%;margin:0 auto;max-width:30em;padding:0.4em 0.8em;' +
        'text-align:center;font:bold 14px/1.35 system-ui,sans-serif;color:#fff;background:rgba(20,30,90,0.72);' +
        'border-radius:8px;pointer-events:none;width:fit-content';
      document.body.appendChild(s.notice);
    }
    s.notice.textContent = text;
    s.notice.style.display = text ? '' : 'none';
  }

  return { mount: mount, store: store, notice: notice };
})();
