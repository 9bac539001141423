import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cutToBytes, contextNotice, CONTEXT_LIMIT_BYTES } from '../lib/context.js';

const bytes = (s) => new TextEncoder().encode(s).length;

test('cuts on a character boundary at or below the limit', () => {
  const cases = [
    // [name, text, limit, expected bytes, cut]
    ['ascii under', 'abc', 4, 3, false],
    ['ascii exact', 'abcd', 4, 4, false],
    ['ascii over', 'ab, cde', 4, 4, true],
    ['a word cut in two is held back', 'ab cde', 4, 3, true],
    ['phone number', '전화 010-1234-5678', 14, 7, true],
    ['e-mail address', 'm alice@example.com', 18, 2, true],
    ['digit groups joined by spaces', 'x 4111 1111 1111 1111', 16, 2, true],
    ['full-width digits', 'x ０１０－１２３４', 12, 2, true],
    ['the whole front is one run', 'abcdefgh', 4, 0, true],
    ['CR of a pair goes with its LF', 'ab\r\ncd', 3, 2, true],
    ['hangul: 40000 bytes of 3-byte characters', '가'.repeat(13334), CONTEXT_LIMIT_BYTES, 32766, true],
    ['two-byte at the edge', 'aéé', 4, 3, true],
    ['astral (4 bytes) not split', 'a😀b', 4, 1, true],
    ['astral fits exactly', 'a😀', 5, 5, false],
    ['empty', '', 10, 0, false],
  ];
  for (const [name, text, limit, expected, cut] of cases) {
    const r = cutToBytes(text, limit);
    assert.equal(r.bytes, expected, name);
    assert.equal(bytes(r.text), expected, name);
    assert.equal(r.cut, cut, name);
    assert.ok(text.startsWith(r.text), `${name}: a prefix of the page text`);
    assert.ok(!r.text.includes('\uFFFD'), `${name}: no broken character`);
  }
});

test('a lone surrogate counts as the replacement it becomes on the wire', () => {
  const r = cutToBytes('a\uD800b', 3);
  assert.equal(r.text, 'a');
  assert.equal(r.originalBytes, 5);
});

test('the notice says what was sent and when it was cut', () => {
  const whole = cutToBytes('안녕하세요', 100);
  assert.equal(contextNotice('selection', whole), '선택한 부분 5자 함께 보냄');
  const cut = cutToBytes('가'.repeat(20000), CONTEXT_LIMIT_BYTES);
  assert.equal(contextNotice('page', cut), '페이지 내용이 길어 앞부분 10,922자(32,766바이트)만 함께 보냄');
});
