// The page text that goes with a question. The relay keeps at most 32768
// bytes of it; cutting it here first, the way the relay cuts, lets the panel
// say how much was sent instead of the relay cutting it silently. The host
// masks personal identifiers and knows one only whole, so the cut never
// falls inside one: a run of identifier characters it would split is held
// back whole.

export const CONTEXT_LIMIT_BYTES = 32768;

const encoder = new TextEncoder();
const decoder = new TextDecoder();

const isDigit = (c) => (c >= 0x30 && c <= 0x39) || (c >= 0xff10 && c <= 0xff19);

// ASCII letters and digits, the joiners - . @ _ + and their full-width forms.
function isIdentifierChar(c) {
  if (c < 0x80) {
    return isDigit(c) || (c >= 0x41 && c <= 0x5a) || (c >= 0x61 && c <= 0x7a) || '-.@_+'.includes(String.fromCharCode(c));
  }
  return isDigit(c) || (c >= 0xff21 && c <= 0xff3a) || (c >= 0xff41 && c <= 0xff5a) ||
    [0xff0b, 0xff0d, 0xff0e, 0xff20, 0xff3f].includes(c);
}

// The code point of the (valid) UTF-8 sequence at bytes[i], -1 past the end.
function codeAt(bytes, i) {
  if (i >= bytes.length) return -1;
  const b = bytes[i];
  if (b < 0x80) return b;
  if (b < 0xe0) return ((b & 0x1f) << 6) | (bytes[i + 1] & 0x3f);
  if (b < 0xf0) return ((b & 0x0f) << 12) | ((bytes[i + 1] & 0x3f) << 6) | (bytes[i + 2] & 0x3f);
  return ((b & 0x07) << 18) | ((bytes[i + 1] & 0x3f) << 12) | ((bytes[i + 2] & 0x3f) << 6) | (bytes[i + 3] & 0x3f);
}

// Start of the character that ends at `end` (> 0).
function startBefore(bytes, end) {
  let start = end - 1;
  while (start > 0 && (bytes[start] & 0xc0) === 0x80) start -= 1;
  return start;
}

// Whether the character boundary `i` lies inside one run of identifier
// characters; single spaces join digit groups ("010 1234 5678").
function insideRun(bytes, i) {
  const beforeStart = startBefore(bytes, i);
  const before = codeAt(bytes, beforeStart);
  const after = codeAt(bytes, i);
  if (isIdentifierChar(before) && isIdentifierChar(after)) return true;
  if (isDigit(before) && after === 0x20) return isDigit(codeAt(bytes, i + 1));
  if (before === 0x20 && isDigit(after)) return beforeStart > 0 && isDigit(codeAt(bytes, startBefore(bytes, beforeStart)));
  return false;
}

// Returns { text, bytes, cut, originalBytes }: `text` is the longest prefix
// of `text` whose UTF-8 form fits in `limit` bytes without splitting a
// character (lone surrogates count as U+FFFD, as they go on the wire), a CR
// LF pair or a run of identifier characters; such a run is held back whole,
// however long.
export function cutToBytes(text, limit = CONTEXT_LIMIT_BYTES) {
  const bytes = encoder.encode(text);
  if (bytes.length <= limit) {
    return { text: decoder.decode(bytes), bytes: bytes.length, cut: false, originalBytes: bytes.length };
  }
  let end = limit;
  // A continuation byte (10xxxxxx) at `end` means a character starts before
  // it and would be split: step back to that character's first byte.
  while (end > 0 && (bytes[end] & 0xc0) === 0x80) end -= 1;
  while (end > 0 && insideRun(bytes, end)) end = startBefore(bytes, end);
  if (end > 0 && bytes[end - 1] === 0x0d && bytes[end] === 0x0a) end -= 1;
  return { text: decoder.decode(bytes.subarray(0, end)), bytes: end, cut: true, originalBytes: bytes.length };
}

// Counts Unicode scalar values, the way the host counts characters.
export function charCount(text) {
  let n = 0;
  for (const _ of text) n += 1;
  return n;
}

// The sentence shown under a question sent with page text.
export function contextNotice(source, cutResult) {
  const what = source === 'selection' ? '선택한 부분' : '페이지 내용';
  const chars = charCount(cutResult.text).toLocaleString('ko-KR');
  if (cutResult.cut) {
    return `${what}이 길어 앞부분 ${chars}자(${cutResult.bytes.toLocaleString('ko-KR')}바이트)만 함께 보냄`;
  }
  return `${what} ${chars}자 함께 보냄`;
}
