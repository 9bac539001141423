import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readEvent, request, modelsOf } from '../lib/protocol.js';

test('reads events leniently and refuses what is not one', () => {
  const cases = [
    [{ t: 'conn', w: 7, ok: true, text: '브라우저 연결됨 · A' }, { t: 'conn', w: 7, ok: true, text: '브라우저 연결됨 · A' }],
    [{ t: 'conn', w: -1, ok: 'yes' }, { t: 'conn', w: 0, ok: false, text: '' }],
    [{ t: 'text', w: 3, text: 'a' }, { t: 'text', w: 3, text: 'a', new: false }],
    [{ t: 'tool', w: 3, name: 'read_document' }, { t: 'tool', w: 3, name: 'read_document', args: '' }],
    [{ t: 'done', w: 3, error: 5 }, { t: 'done', w: 3, error: '' }],
    [{ t: 'note', w: 1.5, text: 'x' }, { t: 'note', w: 0, text: 'x' }],
    [{ t: 'TEXT', w: 3 }, null],
    [{ t: 'send', w: 3 }, null],
    [{ w: 3 }, null],
    [null, null],
    ['text', null],
  ];
  for (const [message, expected] of cases) assert.deepEqual(readEvent(message), expected, JSON.stringify(message));
});

test('the state keeps 16 providers and 64 models and maps unknown login states', () => {
  const providers = Array.from({ length: 20 }, (_, i) => ({ key: `p${i}`, name: `P${i}`, login: i === 0 ? 'in' : 'weird' }));
  const models = Array.from({ length: 70 }, (_, i) => ({ provider: 'p0', model: `m${i}`, label: `M${i}` }));
  const state = readEvent({ t: 'state', providers: [...providers, 3], models: [7, ...models], provider: 'p0', model: 'm1' });
  assert.equal(state.providers.length, 16);
  assert.equal(state.providers[0].login, 'in');
  assert.equal(state.providers[1].login, 'unknown');
  assert.equal(state.models.length, 64);
  assert.deepEqual(state.models[0], { provider: '', model: '', label: '' });
  assert.equal(modelsOf(state, 'p0').length, 63);
  assert.deepEqual(readEvent({ t: 'state', providers: 'x' }).providers, []);
});

test('requests carry every key the host reads', () => {
  assert.deepEqual(request.send(9, '질문', '문맥', 'claude', ''), { t: 'send', w: 9, text: '질문', context: '문맥', provider: 'claude', model: '' });
  assert.deepEqual(request.login(9, 'claude'), { t: 'login', w: 9, provider: 'claude', method: '' });
  assert.deepEqual(request.reset(9, 'claude'), { t: 'reset', w: 9, provider: 'claude', session: '' });
  assert.deepEqual(request.select('chatgpt', 'gpt-5'), { t: 'select', provider: 'chatgpt', model: 'gpt-5' });
  assert.deepEqual(request.open(4, undefined), { t: 'open', w: 4, title: '' });
});
