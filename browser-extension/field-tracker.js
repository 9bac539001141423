// Runs in every page (the extension's own isolated world): remembers the
// text field the user last focused, so that 「적용」 in the side panel can
// write into it after the focus has moved to the panel.
(() => {
  if (globalThis.__lumaroFields) return;
  const state = { field: null, range: null };
  globalThis.__lumaroFields = state;

  const TEXT_INPUTS = new Set(['text', 'search', 'url', 'tel', 'email', '']);

  function editableOf(el) {
    if (!(el instanceof Element)) return null;
    if (el instanceof HTMLTextAreaElement) return el.readOnly || el.disabled ? null : el;
    if (el instanceof HTMLInputElement) {
      return TEXT_INPUTS.has(el.type) && !el.readOnly && !el.disabled ? el : null;
    }
    if (el instanceof HTMLElement && el.isContentEditable) {
      // The editing host: the outermost element of the editable region.
      let host = el;
      while (host.parentElement && host.parentElement.isContentEditable) host = host.parentElement;
      return host;
    }
    return null;
  }

  document.addEventListener(
    'focusin',
    (e) => {
      const target = e.composedPath ? e.composedPath()[0] : e.target;
      const field = editableOf(target);
      if (field) {
        state.field = field;
        state.range = null;
      }
    },
    true,
  );

  // A contenteditable region loses its caret when the page loses focus;
  // keep the last range inside the remembered field to put it back.
  document.addEventListener('selectionchange', () => {
    const field = state.field;
    if (!field || field instanceof HTMLTextAreaElement || field instanceof HTMLInputElement) return;
    const sel = document.getSelection();
    if (sel && sel.rangeCount && field.contains(sel.getRangeAt(0).commonAncestorContainer)) {
      state.range = sel.getRangeAt(0).cloneRange();
    }
  });
})();
