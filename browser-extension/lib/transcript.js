// One conversation per browser tab: what the transcript shows, built from
// the host's events. Pure: the panel page turns the returned changes into
// DOM updates, so a long answer costs one small change per event.
import { parseNote } from './notes.js';

// Bounds, so a page that stays open for days or a host that floods the
// panel cannot make it grow without end.
export const MAX_ITEMS = 400;
export const MAX_ANSWER_CHARS = 400000;
export const MAX_APPLY_ITEMS = 64;

export const STOPPED_TEXT = '멈췄습니다';

export class Conversation {
  constructor(w, title = '') {
    this.w = w;
    this.title = title;
    this.items = []; // { id, kind: 'question'|'context'|'answer'|'tool'|'note'|'error'|'meta', ... }
    this.nextId = 1;
    this.busy = false;
    this.conn = null; // { ok, text } from the host for this tab
    this.sessions = {}; // provider -> conversation id
    this.model = '';
    this.effort = '';
    this.textRun = false;
    this.answer = null; // the answer item being streamed
    this.answerChars = 0;
    this.applyIds = []; // answer ids that still offer 「적용」, oldest first
    this.provider = '';
  }

  add(item, changes) {
    item.id = this.nextId++;
    this.items.push(item);
    // The view applies the changes after the model has moved on: it gets the
    // answer as it was when added, and its text through the later changes.
    changes.push({ op: 'add', item: item.kind === 'answer' ? { ...item, blocks: [...item.blocks] } : item });
    while (this.items.length > MAX_ITEMS) {
      const dropped = this.items.shift();
      if (dropped === this.answer) this.answer = null;
      changes.push({ op: 'remove', id: dropped.id });
    }
    return item;
  }

  // The user sent a question (context: null, or { notice } for page text).
  ask(text, provider, context) {
    const changes = [];
    this.add({ kind: 'question', text }, changes);
    if (context) this.add({ kind: 'context', text: context.notice }, changes);
    this.busy = true;
    this.textRun = false;
    this.answer = null;
    this.answerChars = 0;
    this.provider = provider;
    changes.push({ op: 'busy', busy: true });
    return changes;
  }

  // A question that could not be sent at all (no host connection).
  fail(text) {
    const changes = [];
    this.add({ kind: 'error', text }, changes);
    this.busy = false;
    changes.push({ op: 'busy', busy: false });
    return changes;
  }

  // A line of the panel's own (e.g. the outcome of 「적용」).
  notice(text) {
    const changes = [];
    this.add({ kind: 'note', text }, changes);
    return changes;
  }

  // Applies one event of this tab; returns the changes and, for "§" notes,
  // the command for the page to act on.
  apply(event) {
    const changes = [];
    switch (event.t) {
      case 'conn':
        this.conn = { ok: event.ok, text: event.text };
        changes.push({ op: 'conn' });
        break;
      case 'text':
        this.appendText(event.text, event.new, changes);
        break;
      case 'tool':
        this.textRun = false;
        this.add({ kind: 'tool', name: event.name, args: event.args }, changes);
        break;
      case 'done':
        this.finish(event.error, changes);
        break;
      case 'note': {
        const command = parseNote(event.text);
        if (!command) {
          this.add({ kind: 'note', text: event.text }, changes);
          break;
        }
        this.noteCommand(command, changes);
        if (['account', 'usage', 'open'].includes(command.command)) changes.push({ op: 'command', command });
        break;
      }
    }
    return changes;
  }

  appendText(text, startsBlock, changes) {
    if (!text) return;
    if (this.answerChars >= MAX_ANSWER_CHARS) return;
    const room = MAX_ANSWER_CHARS - this.answerChars;
    if (text.length > room) text = text.slice(0, room);
    this.answerChars += text.length;
    if (!this.answer) {
      this.answer = this.add({ kind: 'answer', blocks: [], done: false, applicable: false }, changes);
    }
    const a = this.answer;
    if (startsBlock || !this.textRun || a.blocks.length === 0) {
      a.blocks.push(text);
      changes.push({ op: 'block', id: a.id, text });
    } else {
      a.blocks[a.blocks.length - 1] += text;
      changes.push({ op: 'append', id: a.id, text });
    }
    this.textRun = true;
  }

  finish(error, changes) {
    this.busy = false;
    this.textRun = false;
    changes.push({ op: 'busy', busy: false });
    if (error) {
      this.add({ kind: 'error', text: error }, changes);
    } else if (this.answer && answerText(this.answer).trim()) {
      this.answer.applicable = true;
      this.applyIds.push(this.answer.id);
      while (this.applyIds.length > MAX_APPLY_ITEMS) {
        const old = this.item(this.applyIds.shift());
        if (old) {
          old.applicable = false;
          changes.push({ op: 'update', id: old.id });
        }
      }
    }
    if (this.answer) {
      this.answer.done = true;
      changes.push({ op: 'update', id: this.answer.id });
    }
    if (this.model || this.effort) {
      const parts = [];
      if (this.model) parts.push(`모델 ${this.model}`);
      if (this.effort) parts.push(`추론 ${this.effort}`);
      this.add({ kind: 'meta', text: parts.join(' · ') }, changes);
    }
    this.answer = null;
    this.model = '';
    this.effort = '';
  }

  noteCommand(command, changes) {
    switch (command.command) {
      case 'session':
        if (this.provider) this.sessions[this.provider] = command.value;
        break;
      case 'model':
        this.model = command.value;
        break;
      case 'effort':
        this.effort = command.value;
        break;
    }
  }

  // A new conversation: the host forgets the tool's conversation, the
  // transcript starts empty.
  reset() {
    const changes = this.items.map((item) => ({ op: 'remove', id: item.id }));
    this.items = [];
    this.sessions = {};
    this.answer = null;
    this.textRun = false;
    this.applyIds = [];
    return changes;
  }

  item(id) {
    return this.items.find((i) => i.id === id) || null;
  }

  // The text 「적용」 writes for an answer: its blocks joined by line feeds.
  applyText(id) {
    const item = this.item(id);
    return item && item.kind === 'answer' && item.applicable ? answerText(item) : null;
  }
}

export function answerText(item) {
  return item.blocks.join('\n');
}

// The open tabs' conversations, at most `limit` of them (the relay remembers
// no more panels than that either).
export class ConversationBook {
  constructor(limit = 256) {
    this.limit = limit;
    this.byWindow = new Map();
  }

  get(w) {
    return this.byWindow.get(w) || null;
  }

  // The conversation of tab w, made on first use; null when the book is full.
  open(w, title) {
    let c = this.byWindow.get(w);
    if (c) {
      c.title = title;
      return c;
    }
    if (this.byWindow.size >= this.limit) return null;
    c = new Conversation(w, title);
    this.byWindow.set(w, c);
    return c;
  }

  close(w) {
    return this.byWindow.delete(w);
  }

  all() {
    return [...this.byWindow.values()];
  }
}
