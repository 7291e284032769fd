// The desktop's golden pictures (tests/golden: ref/CASE-phone.png, shot by
// the native runner from the script of cases/CASE.json on a 1080 x 1920
// screen) and what of them moves with time: the pixels where the native
// runner's own pictures of the same screen, taken again and again after the
// case's script, differ from the reference.

import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { nativeRunner } from './native.mjs';
import { decodePng } from './png.mjs';
import { top } from './suite.mjs';

export const goldenDir = join(top, 'tests/golden');

export function goldenPicture(name) {
  return decodePng(readFileSync(join(goldenDir, 'ref', `${name}-phone.png`)));
}

export function goldenScript(name) {
  return JSON.parse(readFileSync(join(goldenDir, 'cases', `${name}.json`), 'utf8')).script.join('\n') + '\n';
}

// Pixels (1 in a byte a pixel) where any of `shots` native pictures, taken
// every `every` frames after the case's script and `settle` (more script
// lines), differ from the reference by more than `channelTolerance` in a
// channel, grown by `grow` pixels each way (what moves between two shots).
export async function movingPixels(name, { shots = 40, every = 18, settle = '', channelTolerance = 24, grow = 6 } = {}) {
  const dir = mkdtempSync(join(tmpdir(), 'nekonazo-golden-'));
  try {
    let script = goldenScript(name) + settle;
    for (let i = 0; i < shots; ++i) script += `frames ${every}\nshot "${join(dir, `${i}.png`)}"\n`;
    writeFileSync(join(dir, 'script.txt'), script);
    await promisify(execFile)(nativeRunner, ['--headless', '--script', join(dir, 'script.txt'), '--journal',
      join(dir, 'journal.jsonl'), '--data-dir', join(dir, 'data')]);
    const ref = goldenPicture(name);
    const { width, height } = ref;
    const moving = new Uint8Array(width * height);
    for (let i = 0; i < shots; ++i) {
      const p = decodePng(readFileSync(join(dir, `${i}.png`)));
      for (let k = 0, o = 0; k < width * height; ++k, o += 4) {
        if (moving[k]) continue;
        for (let c = 0; c < 3; ++c) {
          if (Math.abs(p.data[o + c] - ref.data[o + c]) > channelTolerance) {
            moving[k] = 1;
            break;
          }
        }
      }
    }
    return grown(moving, width, height, grow);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// `mask` grown by `by` pixels each way (a square around each pixel set).
function grown(mask, width, height, by) {
  const spread = (src, count, stride, lines, lineStride) => {
    const out = new Uint8Array(src.length);
    const sums = new Int32Array(count + 1);
    for (let l = 0; l < lines; ++l) {
      const base = l * lineStride;
      for (let i = 0; i < count; ++i) sums[i + 1] = sums[i] + src[base + i * stride];
      for (let i = 0; i < count; ++i) {
        const from = Math.max(0, i - by);
        const to = Math.min(count, i + by + 1);
        if (sums[to] > sums[from]) out[base + i * stride] = 1;
      }
    }
    return out;
  };
  return spread(spread(mask, width, 1, height, width), height, width, width, 1);
}
