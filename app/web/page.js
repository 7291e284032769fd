// The page's side of the game, put before index.js's own code (--pre-js):
// the text entry a phone's keyboard types into, the safe area's insets,
// what changes the canvas's size, the page's gestures kept from the browser,
// the page going away and coming back, the assets fetched after the title
// and the service worker that keeps the game for offline play.
// app/web/Browser.cpp calls it through nekonazoPage and is called back
// through its exported functions.

var nekonazoPage = (function () {
  'use strict';
  var entry = null;
  var probe = null;
  var placed = '';

  function call(name, types, args) {
    return Module['ccall'](name, 'number', types, args);
  }

  // The hidden input over the focused field: the phone opens its keyboard
  // and input method for it. It takes no pointer: taps reach the canvas.
  function makeEntry() {
    entry = document.getElementById('entry');
    if (!entry) {
      entry = document.createElement('input');
      entry.id = 'entry';
      document.body.appendChild(entry);
    }
    entry.addEventListener('compositionstart', function () {
      call('nekonazo_entry_composition', ['number', 'string'], [0, '']);
    });
    entry.addEventListener('compositionupdate', function (e) {
      call('nekonazo_entry_composition', ['number', 'string'], [1, e.data || '']);
    });
    entry.addEventListener('compositionend', function (e) {
      call('nekonazo_entry_composition', ['number', 'string'], [2, e.data || '']);
      entry.value = '';
    });
    entry.addEventListener('beforeinput', function (e) {
      if (call('nekonazo_entry_before_input', ['string', 'number'], [e.inputType || '', e.isComposing ? 1 : 0])) {
        e.preventDefault();
      }
    });
    entry.addEventListener('input', function (e) {
      var typed = call('nekonazo_entry_input', ['string', 'string', 'number'],
                       [e.inputType || '', entry.value, e.isComposing ? 1 : 0]);
      if (typed) entry.value = '';
    });
  }

  // env(safe-area-inset-*) as the probe's padding (page.html's style).
  function makeProbe() {
    probe = document.getElementById('safe-area');
    if (!probe) {
      probe = document.createElement('div');
      probe.id = 'safe-area';
      document.body.appendChild(probe);
    }
  }

  function relayout() { call('nekonazo_page_relayout', [], []); }

  // ---- the rest of the assets (rest.data, and rest.json: where each file
  // lies in it), fetched once the title shows; tried again until they come.
  var restAsked = false;

  function fetched(response) {
    if (!response.ok) throw new Error(response.url + ': ' + response.status + ' ' + response.statusText);
    return response;
  }

  function fetchRest() {
    if (restAsked) return;
    restAsked = true;
    var tries = 0;
    var attempt = function () {
      Promise.all([fetch('rest.json').then(fetched).then(function (r) { return r.json(); }),
                   fetch('rest.data').then(fetched).then(function (r) { return r.arrayBuffer(); })])
        .then(function (got) {
          var bytes = new Uint8Array(got[1]);
          got[0].files.forEach(function (f) {
            var slash = f.filename.lastIndexOf('/');
            Module['FS_createPath']('/', f.filename.substring(1, slash), true, true);
            Module['FS_createDataFile'](f.filename, null, bytes.subarray(f.start, f.end), true, true, true);
          });
          call('nekonazo_page_rest_arrived', [], []);
          offline();
        })
        .catch(function (e) {
          ++tries;
          var wait = Math.min(30, Math.pow(2, tries));
          console.error('nekonazo: the rest of the game did not arrive (' + e.message + '); again in ' + wait + ' s');
          setTimeout(attempt, wait * 1000);
        });
    };
    attempt();
  }

  // ---- the service worker (sw.js): registered once the page has all its
  // files, so that its install finds them fresh in the browser's cache. A
  // new version waits until the player has not yet acted on the page (now,
  // or at the start of the next load): it then takes over and the page loads
  // again as the new version, losing nothing the player did.
  var acted = false;
  var takingOver = false;

  function takeOver(worker) {
    if (acted || takingOver || !navigator.serviceWorker.controller) return;
    takingOver = true;
    navigator.serviceWorker.addEventListener('controllerchange', function () { location.reload(); });
    worker.postMessage('take-over');
  }

  function offerWaiting(registration) {
    if (registration && registration.waiting) takeOver(registration.waiting);
  }

  function offline() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('sw.js').then(function (registration) {
      offerWaiting(registration);
      registration.addEventListener('updatefound', function () {
        var worker = registration.installing;
        if (!worker) return;
        worker.addEventListener('statechange', function () {
          if (worker.state === 'installed') takeOver(worker);
        });
      });
    }).catch(function (e) {
      console.error('nekonazo: no offline play: the service worker did not register (' + e.message + ')');
    });
  }

  function watchVersions() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    var playerActs = function () { acted = true; };
    ['pointerdown', 'touchstart', 'keydown'].forEach(function (type) {
      window.addEventListener(type, playerActs, { capture: true, once: true, passive: true });
    });
    // A version that waited since the last visit takes over at once.
    navigator.serviceWorker.getRegistration().then(offerWaiting);
    var controller = navigator.serviceWorker.controller;
    if (controller) {
      var channel = new MessageChannel();
      channel.port1.onmessage = function (e) { console.log('nekonazo: version ' + e.data); };
      controller.postMessage('version', [channel.port2]);
    }
  }

  function install() {
    makeEntry();
    makeProbe();
    watchVersions();
    // The canvas's size follows the window, the visible part of it (a
    // phone's bars coming and going), turns and a change of pixel ratio.
    window.addEventListener('orientationchange', relayout);
    if (window.visualViewport) window.visualViewport.addEventListener('resize', relayout);
    var watchRatio = function () {
      var query = window.matchMedia('(resolution: ' + window.devicePixelRatio + 'dppx)');
      var changed = function () {
        query.removeEventListener('change', changed);
        relayout();
        watchRatio();
      };
      query.addEventListener('change', changed);
    };
    if (window.matchMedia) watchRatio();
    // No zoom, menu, selection or scrolling of the page's own.
    var prevent = function (e) { e.preventDefault(); };
    document.addEventListener('contextmenu', prevent);
    document.addEventListener('selectstart', prevent);
    document.addEventListener('dblclick', prevent);
    document.addEventListener('gesturestart', prevent);
    document.addEventListener('gesturechange', prevent);
    document.addEventListener('touchmove', prevent, { passive: false });
    document.addEventListener('wheel', function (e) { if (e.ctrlKey) e.preventDefault(); }, { passive: false });
    // Kept in the browser's page cache: away and back as when hidden.
    window.addEventListener('pagehide', function (e) {
      if (e.persisted) call('nekonazo_page_shown', ['number'], [0]);
    });
    window.addEventListener('pageshow', function (e) {
      if (e.persisted) call('nekonazo_page_shown', ['number'], [1]);
    });
  }

  return {
    install: install,
    fetchRest: fetchRest,
    // Over the field's rectangle in page units; only when it moved.
    place: function (x, y, w, h) {
      var at = [x, y, w, h].map(function (v) { return v.toFixed(2) + 'px'; });
      var key = at.join(' ');
      if (!entry || key === placed) return;
      placed = key;
      entry.style.left = at[0];
      entry.style.top = at[1];
      entry.style.width = at[2];
      entry.style.height = at[3];
    },
    // `again`: even when it has the focus (a phone whose keyboard the player
    // put away opens it only for a focus given anew).
    focus: function (again) {
      if (!entry) return;
      if (document.activeElement === entry) {
        if (!again) return;
        entry.blur();
      }
      entry.focus({ preventScroll: true });
    },
    // A composition in progress ends as the entry loses the focus: its text
    // is typed (compositionend) before the entry is emptied.
    blur: function () {
      if (!entry) return;
      if (document.activeElement === entry) entry.blur();
      entry.value = '';
    },
    focused: function () { return !!entry && document.activeElement === entry; },
    // [top, right, bottom, left] in page units.
    insets: function () {
      if (!probe) return [0, 0, 0, 0];
      var s = getComputedStyle(probe);
      return [s.paddingTop, s.paddingRight, s.paddingBottom, s.paddingLeft].map(function (v) {
        return parseFloat(v) || 0;
      });
    }
  };
})();
