// Kana spelled as the keys a player types for them on a latin keyboard
// (Hepburn romaji, as the game's romaji typing reads them): the way to type
// the road's answers without an input method.

const base = {
  あ: 'a', い: 'i', う: 'u', え: 'e', お: 'o',
  か: 'ka', き: 'ki', く: 'ku', け: 'ke', こ: 'ko', が: 'ga', ぎ: 'gi', ぐ: 'gu', げ: 'ge', ご: 'go',
  さ: 'sa', し: 'shi', す: 'su', せ: 'se', そ: 'so', ざ: 'za', じ: 'ji', ず: 'zu', ぜ: 'ze', ぞ: 'zo',
  た: 'ta', ち: 'chi', つ: 'tsu', て: 'te', と: 'to', だ: 'da', ぢ: 'di', づ: 'du', で: 'de', ど: 'do',
  な: 'na', に: 'ni', ぬ: 'nu', ね: 'ne', の: 'no',
  は: 'ha', ひ: 'hi', ふ: 'fu', へ: 'he', ほ: 'ho', ば: 'ba', び: 'bi', ぶ: 'bu', べ: 'be', ぼ: 'bo',
  ぱ: 'pa', ぴ: 'pi', ぷ: 'pu', ぺ: 'pe', ぽ: 'po',
  ま: 'ma', み: 'mi', む: 'mu', め: 'me', も: 'mo',
  や: 'ya', ゆ: 'yu', よ: 'yo',
  ら: 'ra', り: 'ri', る: 'ru', れ: 're', ろ: 'ro',
  わ: 'wa', を: 'wo',
};

// Syllables with a small ゃ ゅ ょ.
const youon = { き: 'ky', ぎ: 'gy', し: 'sh', じ: 'j', ち: 'ch', に: 'ny', ひ: 'hy', び: 'by', ぴ: 'py', み: 'my', り: 'ry' };
const small = { ゃ: 'a', ゅ: 'u', ょ: 'o' };

function hiragana(text) {
  return [...text].map((c) => {
    const code = c.codePointAt(0);
    return code >= 0x30a1 && code <= 0x30f6 ? String.fromCodePoint(code - 0x60) : c;
  });
}

// The keys for `kana` (hiragana or katakana; ー as "-"). Throws for a
// character it cannot spell.
export function romaji(kana) {
  const chars = hiragana(kana);
  const syllables = [];
  for (let i = 0; i < chars.length; ++i) {
    const c = chars[i];
    if (youon[c] && small[chars[i + 1]]) {
      syllables.push(youon[c] + small[chars[++i]]);
    } else if (base[c]) {
      syllables.push(base[c]);
    } else if (c === 'ー') {
      syllables.push('-');
    } else if (c === 'っ' || c === 'ん') {
      syllables.push(c);
    } else {
      throw new Error(`no romaji for "${c}" in "${kana}"`);
    }
  }
  let out = '';
  for (let i = 0; i < syllables.length; ++i) {
    const s = syllables[i];
    const next = syllables[i + 1] ?? '';
    if (s === 'っ') {
      // The next syllable's consonant doubled ("tch" before ch).
      if (!/^[bcdfghjkmprstwz]/.test(next)) throw new Error(`no romaji for っ before "${next}" in "${kana}"`);
      out += next.startsWith('ch') ? 't' : next[0];
    } else if (s === 'ん') {
      // "n'" where a vowel, y or n follows, which would take a lone n.
      out += /^[aiueoyn]/.test(next) ? "n'" : 'nn';
    } else {
      out += s;
    }
  }
  return out;
}

// How to type `answer` on a latin keyboard into the game's field: the key
// that sets the field's typing (F7 katakana, F6 hiragana, F10 latin letters)
// and the characters.
export function keysFor(answer) {
  if (/^[\x20-\x7e]+$/.test(answer)) return { mode: /[a-z]/i.test(answer) ? 'F10' : null, keys: answer };
  const katakana = /[\u30a1-\u30f6]/.test(answer);
  return { mode: katakana ? 'F7' : 'F6', keys: romaji(answer) };
}
