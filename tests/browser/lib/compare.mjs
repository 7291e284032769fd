// Two pictures of the same screen compared pixel by pixel: how many pixels
// differ by more than a tolerance in any channel, and a picture of where
// (the reference faded, differing pixels red), as the golden tests show it.

// `leftOut` (1 in a byte a pixel) marks pixels not compared (drawn grey in
// the difference picture).
export function comparePictures(actual, reference, channelTolerance, leftOut = null) {
  if (actual.width !== reference.width || actual.height !== reference.height) {
    throw new Error(`sizes differ: ${actual.width}x${actual.height}, reference ${reference.width}x${reference.height}`);
  }
  const diff = new Uint8Array(actual.data.length);
  let differing = 0;
  let worst = 0;
  let compared = 0;
  for (let i = 0; i < actual.data.length; i += 4) {
    if (leftOut && leftOut[i >> 2]) {
      diff[i] = diff[i + 1] = diff[i + 2] = 96;
      diff[i + 3] = 255;
      continue;
    }
    ++compared;
    let off = 0;
    for (let c = 0; c < 3; ++c) off = Math.max(off, Math.abs(actual.data[i + c] - reference.data[i + c]));
    worst = Math.max(worst, off);
    const bad = off > channelTolerance;
    if (bad) ++differing;
    diff[i] = bad ? 255 : (reference.data[i] >> 2) + 160;
    diff[i + 1] = bad ? 0 : (reference.data[i + 1] >> 2) + 160;
    diff[i + 2] = bad ? 0 : (reference.data[i + 2] >> 2) + 160;
    diff[i + 3] = 255;
  }
  return {
    differing,
    compared,
    // Of the whole picture.
    share: differing / (actual.width * actual.height),
    worst,
    diff: { width: actual.width, height: actual.height, data: diff },
  };
}
