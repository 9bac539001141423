// The page text that goes with a question. The relay keeps at most 32768
// bytes of it; cutting it here first, on a character boundary, lets the panel
// say how much was sent instead of the relay cutting it silently.

export const CONTEXT_LIMIT_BYTES = 32768;

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// Returns { text, bytes, cut, originalBytes }: `text` is the longest prefix
// of `text` whose UTF-8 form fits in `limit` bytes without splitting a
// character (lone surrogates count as U+FFFD, as they go on the wire).
export function cutToBytes(text, limit = CONTEXT_LIMIT_BYTES) {
  const bytes = encoder.encode(text);
  if (bytes.length <= limit) {
    return { text: decoder.decode(bytes), bytes: bytes.length, cut: false, originalBytes: bytes.length };
  }
  let end = limit;
  // A continuation byte (10xxxxxx) at `end` means a character starts before
  // it and would be split: step back to that character's first byte.
  while (end > 0 && (bytes[end] & 0xc0) === 0x80) end -= 1;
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
