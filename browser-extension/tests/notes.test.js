import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseNote, accountText } from '../lib/notes.js';

test('tells commands from notes to show', () => {
  const cases = [
    ['앱 연결 실패', null],
    ['', null],
    ['§session:mock-42', { command: 'session', value: 'mock-42' }],
    ['§effort:', { command: 'effort', value: '' }],
    ['§effort:high', { command: 'effort', value: 'high' }],
    ['§model:sonnet', { command: 'model', value: 'sonnet' }],
    ['§usage:[]', { command: 'usage', value: [] }],
    ['§open:https://example.test/login?x=1', { command: 'open', value: 'https://example.test/login?x=1' }],
    // Never shown, never acted on.
    ['§', { command: 'ignored' }],
    ['§unknown:x', { command: 'ignored' }],
    ['§account:not json', { command: 'ignored' }],
    ['§account:[1]', { command: 'ignored' }],
    ['§usage:{"a":1}', { command: 'ignored' }],
    ['§open:javascript:alert(1)', { command: 'ignored' }],
    ['§open:file:///C:/Windows/win.ini', { command: 'ignored' }],
    ['§open:chrome://settings', { command: 'ignored' }],
    ['§open:', { command: 'ignored' }],
  ];
  for (const [text, expected] of cases) assert.deepEqual(parseNote(text), expected, text);
});

test('reads the account description leniently', () => {
  const claude = parseNote(
    '§account:{"email":"a@b.kr","expires":"","installed":true,"loggedIn":true,"method":"claude.ai","plan":"max","provider":"claude"}',
  );
  assert.equal(claude.command, 'account');
  assert.deepEqual(claude.value, {
    provider: 'claude', installed: true, loggedIn: true, email: 'a@b.kr', plan: 'max', method: 'claude.ai', expires: '', models: [],
  });
  assert.equal(accountText(claude.value, 'Claude'), 'Claude: 로그인됨 · a@b.kr · max');

  const chatgpt = parseNote(
    '§account:{"installed":true,"loggedIn":false,"models":[{"default":"medium","desc":"d","efforts":["low","medium",3],"name":"GPT","slug":"gpt-5"},7],"provider":"chatgpt"}',
  ).value;
  assert.deepEqual(chatgpt.models, [{ slug: 'gpt-5', name: 'GPT', desc: 'd', default: 'medium', efforts: ['low', 'medium'] }]);
  assert.equal(accountText(chatgpt, 'ChatGPT'), 'ChatGPT: 로그인되어 있지 않습니다');

  const missing = parseNote('§account:{"installed":false,"provider":"gemini"}').value;
  assert.equal(accountText(missing, 'Gemini'), 'Gemini: 도구가 설치되어 있지 않습니다');
  // Wrong types read as empty or false, never as the value.
  const odd = parseNote('§account:{"installed":"yes","loggedIn":1,"email":5}').value;
  assert.equal(odd.installed, false);
  assert.equal(odd.loggedIn, false);
  assert.equal(odd.email, '');
});

test('reads usage windows, clamping the percentage and skipping bad entries', () => {
  const usage = parseNote('§usage:[{"name":"5시간","pct":37,"reset":"14:00"},{"name":"주간","pct":140},{"pct":5},"x",{"name":"n","pct":"9"}]');
  assert.deepEqual(usage.value, [
    { name: '5시간', pct: 37, reset: '14:00' },
    { name: '주간', pct: 100, reset: '' },
    { name: 'n', pct: 0, reset: '' },
  ]);
});
