// Functions run inside the page's tab by chrome.scripting.executeScript.
// Each must stand alone: the browser sends its source, not its closure.

// The page text for a question: the selection (also one inside a text
// field), or the visible text of the page when nothing is selected. At most
// `maxChars` UTF-16 units come back; the panel cuts the rest by bytes.
export function readPageText(maxChars) {
  const clip = (t) => (t.length > maxChars ? t.slice(0, maxChars) : t);
  const active = document.activeElement;
  if (
    (active instanceof HTMLTextAreaElement || active instanceof HTMLInputElement) &&
    typeof active.selectionStart === 'number' &&
    active.selectionEnd > active.selectionStart
  ) {
    return { source: 'selection', text: clip(active.value.slice(active.selectionStart, active.selectionEnd)) };
  }
  const selected = String(document.getSelection() || '');
  if (selected.trim()) return { source: 'selection', text: clip(selected) };
  const body = document.body ? document.body.innerText : '';
  return { source: 'page', text: clip(body || '') };
}

// Writes `text` into the field the user last focused, the way typing or
// pasting would, so the page's own undo takes it back: the field's selection
// is replaced (or the text goes in at its caret). Returns { ok, how } or
// { ok: false, reason: 'none' } when no field is known.
export function applyToField(text) {
  const state = globalThis.__lumaroFields;
  const field = state && state.field;
  if (!field || !field.isConnected) return { ok: false, reason: 'none' };
  const isTextControl = field instanceof HTMLTextAreaElement || field instanceof HTMLInputElement;
  if (isTextControl && (field.readOnly || field.disabled)) return { ok: false, reason: 'none' };
  field.focus({ preventScroll: true });
  if (!isTextControl && state.range) {
    const sel = document.getSelection();
    sel.removeAllRanges();
    sel.addRange(state.range);
  } else if (!isTextControl) {
    const sel = document.getSelection();
    if (!sel.rangeCount || !field.contains(sel.getRangeAt(0).commonAncestorContainer)) {
      const range = document.createRange();
      range.selectNodeContents(field);
      range.collapse(false);
      sel.removeAllRanges();
      sel.addRange(range);
    }
  }
  // The browser's own insertion: one undo step, "input" events as if typed.
  if (document.execCommand('insertText', false, text)) return { ok: true, how: 'insertText' };
  // Pages or fields where that is refused: insert directly and tell the page.
  if (isTextControl) {
    const start = field.selectionStart ?? field.value.length;
    const end = field.selectionEnd ?? start;
    field.setRangeText(text, start, end, 'end');
  } else {
    const sel = document.getSelection();
    const range = sel.getRangeAt(0);
    range.deleteContents();
    range.insertNode(document.createTextNode(text));
    range.collapse(false);
  }
  field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: text }));
  return { ok: true, how: 'direct' };
}
