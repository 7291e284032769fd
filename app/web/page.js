// The page's side of the game, put before index.js's own code (--pre-js):
// the text entry a phone's keyboard types into, the safe area's insets,
// what changes the canvas's size, the page's gestures kept from the browser,
// and the page going away and coming back. app/web/Browser.cpp calls it
// through nekonazoPage and is called back through its exported functions.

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

  function install() {
    makeEntry();
    makeProbe();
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
    focus: function () {
      if (!entry) return;
      if (document.activeElement !== entry) entry.focus({ preventScroll: true });
    },
    blur: function () {
      if (!entry) return;
      entry.value = '';
      if (document.activeElement === entry) entry.blur();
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
