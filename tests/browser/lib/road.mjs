// The headless runner's scripts (docs/automation.md) played in the page, as
// a player on a phone would play them: `tap` by touch, `type` through the
// page's text entry, `pause`/`resume` by hiding the page and showing it
// again. Game time is the page's own: `frames N` and `wait S` let that many
// of the game's frames pass (60 a second, as the page runs them), so the
// road takes as long as a player's hands would.

import { readFileSync } from 'node:fs';

// One line's command and arguments: blanks separate them, an argument with
// blanks stands in double quotes with \" \\ and \n as escapes.
export function parseLine(line) {
  const args = [];
  let i = 0;
  while (i < line.length) {
    if (line[i] === ' ' || line[i] === '\t') { ++i; continue; }
    let arg = '';
    if (line[i] === '"') {
      ++i;
      while (i < line.length && line[i] !== '"') {
        if (line[i] === '\\' && i + 1 < line.length) {
          const e = line[++i];
          arg += e === 'n' ? '\n' : e;
        } else {
          arg += line[i];
        }
        ++i;
      }
      if (i >= line.length) throw new Error(`unterminated quote in: ${line}`);
      ++i;
    } else {
      while (i < line.length && line[i] !== ' ' && line[i] !== '\t') arg += line[i++];
    }
    args.push(arg);
  }
  return args;
}

// [{ line, name, args }] of a script's text.
export function parseScript(text) {
  const out = [];
  text.split('\n').forEach((raw, index) => {
    const line = raw.trim();
    if (line === '' || line.startsWith('#')) return;
    const [name, ...args] = parseLine(line);
    out.push({ line: index + 1, name, args });
  });
  return out;
}

export function readScript(file) {
  return parseScript(readFileSync(file, 'utf8'));
}

// Plays `commands` in `game`. Options:
//   focusField(game): gives the answer field the focus before a `type`
//     (default: a tap on it, after which the page's text entry must have the
//     keyboard's focus, as a phone's keyboard opens);
//   typeAnswer(game, text, command): types an answer into the focused field
//     (default: the phone keyboard's committed text);
//   submitAfterType(command): true when the answer just typed is to be sent
//     with the keyboard's Enter instead of the script's next
//     `tap ButtonAnswer`;
//   before(command, index): called before each command; returning false
//     stops the road there.
export async function playRoad(game, commands, options = {}) {
  const typeAnswer = options.typeAnswer ?? ((g, text) => g.insertText(text));
  const focusField = options.focusField ?? ((g) => g.focusField());
  let enterInsteadOfTap = false;
  for (let i = 0; i < commands.length; ++i) {
    const c = commands[i];
    if (options.before && (await options.before(c, i)) === false) return i;
    const where = `line ${c.line} (${c.name} ${c.args.join(' ')})`;
    try {
      switch (c.name) {
        case 'frames':
          await game.frames(Number(c.args[0]));
          break;
        case 'wait':
          await game.wait(Number(c.args[0]));
          break;
        case 'until-scene':
          await game.untilScene(c.args[0], c.args[1] ? Number(c.args[1]) : 600);
          break;
        case 'tap':
          if (enterInsteadOfTap && c.args[0] === 'ButtonAnswer') {
            enterInsteadOfTap = false;
            await game.pressKey('Enter');
            await game.frames(1);
          } else {
            await game.tap(c.args[0]);
          }
          break;
        case 'type':
          await focusField(game);
          await typeAnswer(game, c.args[0], c);
          enterInsteadOfTap = options.submitAfterType?.(c) ?? false;
          break;
        case 'submit':
          await game.pressKey('Enter');
          await game.frames(1);
          break;
        case 'pause':
          await game.setHidden(true);
          break;
        case 'resume':
          await game.setHidden(false);
          await game.frames(1);
          break;
        case 'ad-policy':
          await game.adPolicy(c.args[0], c.args[1]);
          break;
        case 'prefs':
        case 'dump':
          // Marks in the runner's journal; nothing to do on the page.
          break;
        default:
          throw new Error('not playable in the page');
      }
    } catch (e) {
      e.message = `${where}: ${e.message}`;
      throw e;
    }
  }
  return commands.length;
}
