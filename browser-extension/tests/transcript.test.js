import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Conversation, ConversationBook, MAX_APPLY_ITEMS, MAX_ITEMS, answerText } from '../lib/transcript.js';

function run(c, events) {
  const all = [];
  for (const e of events) all.push(...c.apply({ w: c.w, ...e }));
  return all;
}

const kinds = (c) => c.items.map((i) => i.kind);

test('a mock answer streams into one answer with a tool line and offers 「적용」', () => {
  const c = new Conversation(5, '탭');
  c.ask('요약해 줘', 'claude', { notice: '페이지 내용 3자 함께 보냄' });
  assert.equal(c.busy, true);
  const pieces = ['○', ' ', 'a', '\n', '○', ' ', 'b'];
  run(c, [
    { t: 'tool', name: 'read_document', args: '9자' },
    ...pieces.map((text, i) => ({ t: 'text', text, new: i === 0 })),
    { t: 'note', text: '§session:mock-7' },
    { t: 'done', error: '' },
  ]);
  assert.deepEqual(kinds(c), ['question', 'context', 'tool', 'answer']);
  const answer = c.items[3];
  assert.equal(answerText(answer), '○ a\n○ b');
  assert.equal(c.applyText(answer.id), '○ a\n○ b');
  assert.equal(c.busy, false);
  assert.deepEqual(c.sessions, { claude: 'mock-7' });
});

test('paragraph blocks follow "new" and tool lines, as in the desktop panel', () => {
  const c = new Conversation(1);
  c.ask('q', 'claude', null);
  run(c, [
    { t: 'text', text: 'A', new: false }, // first text starts a block
    { t: 'text', text: 'B', new: false },
    { t: 'text', text: 'C', new: true },
    { t: 'tool', name: 'x', args: '' },
    { t: 'text', text: 'D', new: false }, // after a tool line: a new block
    { t: 'done', error: '' },
  ]);
  const answer = c.items.find((i) => i.kind === 'answer');
  assert.deepEqual(answer.blocks, ['AB', 'C', 'D']);
});

test('stop, errors and empty answers offer no 「적용」', () => {
  const cases = [
    ['stopped', [{ t: 'text', text: 'par', new: true }, { t: 'done', error: '멈췄습니다' }], ['question', 'answer', 'error']],
    ['host missing', [{ t: 'done', error: 'Lumaro 본체가 실행 중이 아닙니다. lumaro-host.exe 를 실행하십시오.' }], ['question', 'error']],
    ['blank answer', [{ t: 'text', text: '  \n', new: true }, { t: 'done', error: '' }], ['question', 'answer']],
  ];
  for (const [name, events, expected] of cases) {
    const c = new Conversation(2);
    c.ask('q', 'claude', null);
    run(c, events);
    assert.deepEqual(kinds(c), expected, name);
    const answer = c.items.find((i) => i.kind === 'answer');
    if (answer) assert.equal(c.applyText(answer.id), null, name);
    assert.equal(c.busy, false, name);
  }
});

test('"§" notes are never shown; model and effort go under the answer; others come back as commands', () => {
  const c = new Conversation(3);
  c.ask('q', 'claude', null);
  const changes = run(c, [
    { t: 'note', text: '§effort:high' },
    { t: 'note', text: '§model:sonnet' },
    { t: 'note', text: '§usage:[]' },
    { t: 'note', text: '§open:https://login.example.test/' },
    { t: 'note', text: '§bogus' },
    { t: 'note', text: '로그인을 시작했습니다.' },
    { t: 'text', text: 'x', new: true },
    { t: 'done', error: '' },
  ]);
  assert.deepEqual(kinds(c), ['question', 'note', 'answer', 'meta']);
  assert.equal(c.items[3].text, '모델 sonnet · 추론 high');
  const commands = changes.filter((ch) => ch.op === 'command').map((ch) => ch.command.command);
  assert.deepEqual(commands, ['usage', 'open']);
});

test('the transcript, the answer and the apply list are bounded', () => {
  const c = new Conversation(4);
  for (let i = 0; i < MAX_ITEMS + 50; i += 1) {
    c.ask(`q${i}`, 'claude', null);
    run(c, [{ t: 'text', text: `a${i}`, new: true }, { t: 'done', error: '' }]);
  }
  assert.equal(c.items.length, MAX_ITEMS);
  assert.equal(c.applyIds.length, MAX_APPLY_ITEMS);
  const oldest = c.items.find((i) => i.kind === 'answer');
  assert.equal(c.applyText(oldest.id), null, 'pushed out of the apply list');
  const newest = c.items[c.items.length - 1];
  assert.equal(c.applyText(newest.id), `a${MAX_ITEMS + 49}`);

  const big = new Conversation(5);
  big.ask('q', 'claude', null);
  run(big, [{ t: 'text', text: 'x'.repeat(300000), new: true }, { t: 'text', text: 'y'.repeat(300000), new: false }]);
  assert.equal(answerText(big.items[1]).length, 400000);
});

test('a new conversation empties the transcript and forgets the sessions', () => {
  const c = new Conversation(6);
  c.ask('q', 'claude', null);
  run(c, [{ t: 'text', text: 'a', new: true }, { t: 'note', text: '§session:s1' }, { t: 'done', error: '' }]);
  const changes = c.reset();
  assert.equal(changes.length, 2);
  assert.deepEqual(c.items, []);
  assert.deepEqual(c.sessions, {});
});

test('tabs keep separate conversations and the book is bounded', () => {
  const book = new ConversationBook(2);
  const a = book.open(10, 'A');
  const b = book.open(11, 'B');
  assert.equal(book.open(12, 'C'), null);
  assert.equal(book.open(10, 'A2'), a);
  assert.equal(a.title, 'A2');
  a.ask('qa', 'claude', null);
  a.apply({ t: 'text', w: 10, text: 'for A', new: true });
  assert.deepEqual(kinds(b), []);
  assert.equal(book.close(10), true);
  assert.equal(book.close(10), false);
  assert.ok(book.open(12, 'C'));
});

// A view that knows only the changes, as the panel page does.
function replay(changes, view = new Map()) {
  for (const ch of changes) {
    if (ch.op === 'add') view.set(ch.item.id, ch.item.kind === 'answer' ? [...ch.item.blocks] : ch.item.text);
    else if (ch.op === 'remove') view.delete(ch.id);
    else if (ch.op === 'block') view.get(ch.id).push(ch.text);
    else if (ch.op === 'append') {
      const blocks = view.get(ch.id);
      blocks[blocks.length - 1] += ch.text;
    }
  }
  return view;
}

test('the changes rebuild exactly what the model holds', () => {
  const c = new Conversation(7);
  const view = replay(c.ask('q', 'claude', { notice: 'n' }));
  const events = [
    { t: 'text', text: 'one ', new: true },
    { t: 'text', text: 'two', new: false },
    { t: 'tool', name: 't', args: 'a' },
    { t: 'text', text: 'three', new: false },
    { t: 'text', text: 'four', new: true },
    { t: 'done', error: '' },
  ];
  for (const e of events) replay(c.apply({ w: 7, ...e }), view);
  const answer = c.items.find((i) => i.kind === 'answer');
  assert.deepEqual(view.get(answer.id), answer.blocks);
  assert.deepEqual(answer.blocks, ['one two', 'three', 'four']);
});
