// The side panel page: one connection to the host through the browser's
// native messaging, one conversation per tab of the browser window it sits
// in (the tab id is the panel's window id "w" on the wire).
import { cutToBytes, contextNotice, CONTEXT_LIMIT_BYTES } from './lib/context.js';
import { accountText } from './lib/notes.js';
import { HOST_MISSING_CONN, loginLabel, modelsOf, readEvent, request } from './lib/protocol.js';
import { answerText, ConversationBook, STOPPED_TEXT } from './lib/transcript.js';
import { applyToField, readPageText } from './lib/page.js';

const NATIVE_HOST = 'com.lumaro.browser';
// Page text read from a tab: more than the wire takes, less than a page
// could send back if it were huge.
const PAGE_READ_CHARS = 200000;
const RECONNECT_MS = [1000, 2000, 5000, 10000];

const $ = (id) => document.getElementById(id);
const ui = {
  provider: $('provider'),
  model: $('model'),
  status: $('status'),
  login: $('login'),
  account: $('account'),
  accountBox: $('account-box'),
  accountText: $('account-text'),
  usage: $('usage'),
  reset: $('reset'),
  banner: $('banner'),
  bannerTitle: $('banner-title'),
  bannerHelp: $('banner-help'),
  transcript: $('transcript'),
  withPage: $('with-page'),
  input: $('input'),
  send: $('send'),
};

const book = new ConversationBook();
const panel = {
  windowId: null, // the browser window whose tabs this panel follows
  current: null, // the conversation shown
  port: null,
  portUp: false, // the native port is open
  hostMissing: false, // the relay said the resident host is not running
  portError: '', // why the native port closed, when it did
  retries: 0,
  state: null, // the last "state" event
  account: null,
  usage: null,
  nodes: new Map(), // item id -> element, for the conversation shown
  // Timing of the first text piece of each answer, for measurements: from the
  // message's arrival to the frame after it was put into the transcript.
  firstPiece: [],
};
globalThis.lumaroPanel = panel;

// ---- native port ----------------------------------------------------------

function browserName() {
  const brands = (navigator.userAgentData && navigator.userAgentData.brands) || [];
  const names = brands.map((b) => b.brand);
  if (names.some((n) => /Edge/i.test(n))) return 'edge';
  if (names.some((n) => /Google Chrome/i.test(n))) return 'chrome';
  return 'chromium';
}

function connect() {
  let port;
  try {
    port = chrome.runtime.connectNative(NATIVE_HOST);
  } catch (e) {
    portClosed(String(e && e.message ? e.message : e));
    return;
  }
  panel.port = port;
  panel.portUp = true;
  panel.portError = '';
  port.onMessage.addListener(onMessage);
  port.onDisconnect.addListener(() => {
    const reason = chrome.runtime.lastError ? chrome.runtime.lastError.message : '';
    if (panel.port === port) portClosed(reason);
  });
  port.postMessage(request.hello(browserName()));
  // A new relay knows no tabs yet: tell it every conversation still open.
  for (const c of book.all()) port.postMessage(request.open(c.w, c.title));
  renderStatus();
}

function portClosed(reason) {
  panel.port = null;
  panel.portUp = false;
  panel.portError = reason || '연결이 끊겼습니다';
  for (const c of book.all()) {
    if (c.busy) apply(c, c.fail('브라우저와 Lumaro의 연결이 끊겼습니다.'));
  }
  renderStatus();
  const delay = RECONNECT_MS[Math.min(panel.retries, RECONNECT_MS.length - 1)];
  panel.retries += 1;
  setTimeout(connect, delay);
}

function post(message) {
  if (!panel.port) return false;
  try {
    panel.port.postMessage(message);
    return true;
  } catch {
    return false;
  }
}

// Messages are taken in at once and worked off in slices of a few
// milliseconds, so that a burst of thousands of events never holds the page
// for long: the panel stays responsive while a long answer streams in.
const SLICE_MS = 6;
const INBOX_LIMIT = 100000;
const inbox = [];
let inboxHead = 0;
let draining = false;
const wake = new MessageChannel();
wake.port1.onmessage = drain;

// A message that finds nothing queued is handled at once (the first piece
// of an answer shows without delay), until one task has spent a slice on
// them; the rest of a burst waits in the inbox.
let inlineSince = -1;
const endOfTask = new MessageChannel();
endOfTask.port1.onmessage = () => {
  inlineSince = -1;
};

function onMessage(message) {
  const arrived = performance.now();
  if (!draining) {
    if (inlineSince < 0) {
      inlineSince = arrived;
      endOfTask.port2.postMessage(0);
    }
    if (arrived - inlineSince < SLICE_MS) {
      handle(message, arrived);
      return;
    }
  }
  if (inbox.length - inboxHead >= INBOX_LIMIT) {
    // Never lose an event: past the bound, work it off here and now.
    drain();
    handle(message, arrived);
    return;
  }
  inbox.push(message, arrived);
  if (!draining) {
    draining = true;
    wake.port2.postMessage(0);
  }
}

function drain() {
  const until = performance.now() + SLICE_MS;
  let n = 0;
  while (inboxHead < inbox.length) {
    const message = inbox[inboxHead];
    const arrived = inbox[inboxHead + 1];
    inbox[inboxHead] = inbox[inboxHead + 1] = undefined;
    inboxHead += 2;
    handle(message, arrived);
    n += 1;
    if ((n & 31) === 0 && performance.now() >= until) break;
  }
  if (inboxHead >= inbox.length) {
    inbox.length = 0;
    inboxHead = 0;
    draining = false;
  } else {
    if (inboxHead > 8192) {
      inbox.splice(0, inboxHead);
      inboxHead = 0;
    }
    wake.port2.postMessage(0);
  }
}

function handle(message, arrived) {
  const event = readEvent(message);
  if (!event) return;
  panel.retries = 0;
  if (event.t === 'state') {
    panel.state = event;
    panel.hostMissing = false;
    renderHeader();
    renderStatus();
    return;
  }
  if (event.w === 0) {
    // Global: the relay's notice that the host is gone (or back).
    if (event.t === 'conn') {
      panel.hostMissing = !event.ok && event.text.startsWith(HOST_MISSING_CONN);
      renderStatus();
    }
    return;
  }
  const c = book.get(event.w);
  if (!c) return;
  if (event.t === 'conn' && event.ok) panel.hostMissing = false;
  const firstPiece = event.t === 'text' && !c.answer;
  apply(c, c.apply(event));
  if (firstPiece && c === panel.current) {
    requestAnimationFrame(() => {
      if (panel.firstPiece.length >= 1000) panel.firstPiece.shift();
      panel.firstPiece.push(performance.now() - arrived);
    });
  }
  if (event.t === 'conn' || event.t === 'done') renderStatus();
}

// ---- tabs -----------------------------------------------------------------

async function follow() {
  const param = new URLSearchParams(location.search).get('window');
  if (param !== null && /^\d+$/.test(param)) {
    panel.windowId = Number(param);
  } else {
    panel.windowId = (await chrome.windows.getCurrent()).id;
  }
  chrome.tabs.onActivated.addListener((info) => {
    if (info.windowId === panel.windowId) show(info.tabId);
  });
  chrome.tabs.onUpdated.addListener((tabId, change, tab) => {
    const c = book.get(tabId);
    if (c && change.title !== undefined && change.title !== c.title) {
      c.title = change.title;
      post(request.open(tabId, c.title));
    }
    if (change.status === 'complete' && tab.active && tab.windowId === panel.windowId) show(tabId);
  });
  chrome.tabs.onRemoved.addListener((tabId) => {
    if (book.close(tabId)) post(request.close(tabId));
    if (panel.current && panel.current.w === tabId) panel.current = null;
  });
  chrome.tabs.onAttached.addListener((tabId, info) => {
    if (info.newWindowId !== panel.windowId && book.close(tabId)) post(request.close(tabId));
  });
  const [tab] = await chrome.tabs.query({ active: true, windowId: panel.windowId });
  if (tab) await show(tab.id);
}

async function show(tabId) {
  let tab;
  try {
    tab = await chrome.tabs.get(tabId);
  } catch {
    return;
  }
  let c = book.get(tabId);
  if (!c) {
    c = book.open(tabId, tab.title || '');
    if (!c) {
      ui.status.textContent = '열린 탭이 너무 많습니다. 쓰지 않는 탭을 닫으십시오.';
      return;
    }
    post(request.open(tabId, c.title));
    // Pages loaded before the extension have no field tracker yet.
    chrome.scripting.executeScript({ target: { tabId }, files: ['field-tracker.js'] }).catch(() => {});
  }
  if (panel.current !== c) {
    panel.current = c;
    renderTranscript();
  }
  renderStatus();
}

// ---- sending --------------------------------------------------------------

async function readContext(tabId) {
  try {
    const [result] = await chrome.scripting.executeScript({
      target: { tabId },
      func: readPageText,
      args: [PAGE_READ_CHARS],
    });
    return result && result.result ? result.result : null;
  } catch {
    return null;
  }
}

async function sendQuestion() {
  const c = panel.current;
  if (!c) return;
  if (c.busy) {
    post(request.stop(c.w));
    return;
  }
  const text = ui.input.value;
  if (!text.trim()) return;
  const provider = panel.state ? panel.state.provider : '';
  const model = panel.state ? panel.state.model : '';
  let context = '';
  let contextInfo = null;
  if (ui.withPage.checked) {
    const page = await readContext(c.w);
    if (page && page.text.trim()) {
      const cut = cutToBytes(page.text, CONTEXT_LIMIT_BYTES);
      context = cut.text;
      contextInfo = { notice: contextNotice(page.source, cut) };
    } else {
      contextInfo = { notice: '이 페이지의 내용은 읽을 수 없어 질문만 보냅니다.' };
    }
  }
  ui.input.value = '';
  apply(c, c.ask(text, provider, contextInfo));
  if (!post(request.send(c.w, text, context, provider, model))) {
    apply(c, c.fail('Lumaro와 연결되어 있지 않아 보내지 못했습니다. 잠시 뒤 다시 보내십시오.'));
  }
}

async function applyAnswer(id) {
  const c = panel.current;
  if (!c) return;
  const text = c.applyText(id);
  if (text === null) return;
  let outcome = null;
  try {
    const [result] = await chrome.scripting.executeScript({ target: { tabId: c.w }, func: applyToField, args: [text] });
    outcome = result ? result.result : null;
  } catch {
    outcome = null;
  }
  if (outcome && outcome.ok) {
    apply(c, c.notice('입력란에 적용했습니다. 페이지에서 Ctrl+Z로 되돌릴 수 있습니다.'));
  } else if (outcome && outcome.reason === 'none') {
    apply(c, c.notice('적용할 입력란이 없습니다. 페이지의 입력란을 한 번 누른 뒤 다시 「적용」을 누르십시오.'));
  } else {
    apply(c, c.notice('이 페이지에는 적용할 수 없습니다.'));
  }
}

// ---- rendering ------------------------------------------------------------

let scrollPending = false;
function scrollToEnd() {
  if (scrollPending) return;
  scrollPending = true;
  requestAnimationFrame(() => {
    scrollPending = false;
    ui.transcript.scrollTop = ui.transcript.scrollHeight;
  });
}

// Turns a conversation's changes into DOM updates when it is the one shown.
function apply(c, changes) {
  for (const change of changes) {
    if (change.op === 'command') command(c, change.command);
    else if (change.op === 'busy' && c === panel.current) renderBusy();
    else if (c === panel.current) renderChange(c, change);
  }
}

function command(c, cmd) {
  switch (cmd.command) {
    case 'open':
      chrome.tabs.create({ url: cmd.value, windowId: panel.windowId ?? undefined });
      break;
    case 'account':
      panel.account = cmd.value;
      renderAccount();
      break;
    case 'usage':
      panel.usage = cmd.value;
      renderAccount();
      break;
  }
}

function renderChange(c, change) {
  switch (change.op) {
    case 'add': {
      const node = itemNode(c, change.item);
      panel.nodes.set(change.item.id, node);
      ui.transcript.append(node);
      break;
    }
    case 'remove': {
      const node = panel.nodes.get(change.id);
      if (node) {
        for (const p of node.querySelectorAll('p')) pendingText.delete(p);
        node.remove();
      }
      panel.nodes.delete(change.id);
      break;
    }
    case 'block': {
      const node = panel.nodes.get(change.id);
      if (node) {
        flushText();
        node.querySelector('.blocks').append(blockNode(change.text));
      }
      break;
    }
    case 'append': {
      const node = panel.nodes.get(change.id);
      const last = node && node.querySelector('.blocks').lastElementChild;
      if (last) appendLater(last, change.text);
      break;
    }
    case 'update': {
      const item = c.item(change.id);
      const node = panel.nodes.get(change.id);
      if (item && node) updateAnswer(node, item);
      break;
    }
    case 'conn':
      renderStatus();
      break;
  }
  scrollToEnd();
}

// Streamed text is put into the page once per frame, not once per event, and
// a long paragraph is kept in pieces of a few thousand characters (cut after
// a line feed where there is one): only the last piece is laid out again as
// text comes in, so a long answer costs the same per frame as a short one.
const CHUNK_CHARS = 2000;
const CHUNK_HARD_CHARS = 16000;
const pendingText = new Map(); // paragraph element -> text not yet shown
let flushPending = false;

function blockNode(text) {
  const p = document.createElement('p');
  appendToBlock(p, text);
  return p;
}

function appendToBlock(p, text) {
  while (text) {
    let chunk = p.lastElementChild;
    if (!chunk) {
      chunk = document.createElement('span');
      chunk.className = 'chunk';
      chunk.append(document.createTextNode(''));
      p.append(chunk);
    }
    const have = chunk.firstChild.length;
    let take = text.length;
    if (have + take > CHUNK_CHARS) {
      const lineEnd = text.indexOf('\n', Math.max(0, CHUNK_CHARS - have - 1));
      if (lineEnd >= 0) take = lineEnd + 1;
      if (have + take > CHUNK_HARD_CHARS) take = Math.max(0, CHUNK_HARD_CHARS - have);
    }
    if (take === 0) {
      const next = document.createElement('span');
      next.className = 'chunk';
      next.append(document.createTextNode(''));
      p.append(next);
      continue;
    }
    chunk.firstChild.appendData(text.slice(0, take));
    text = text.slice(take);
    if (text) {
      const next = document.createElement('span');
      next.className = 'chunk';
      next.append(document.createTextNode(''));
      p.append(next);
    }
  }
}

function appendLater(p, text) {
  pendingText.set(p, (pendingText.get(p) || '') + text);
  if (!flushPending) {
    flushPending = true;
    requestAnimationFrame(flushText);
  }
}

function flushText() {
  flushPending = false;
  for (const [p, text] of pendingText) appendToBlock(p, text);
  pendingText.clear();
}

function itemNode(c, item) {
  const node = document.createElement('div');
  node.className = `item ${item.kind}`;
  node.dataset.id = String(item.id);
  switch (item.kind) {
    case 'answer': {
      const blocks = document.createElement('div');
      blocks.className = 'blocks';
      for (const b of item.blocks) blocks.append(blockNode(b));
      node.append(blocks);
      updateAnswer(node, item);
      break;
    }
    case 'tool':
      node.textContent = item.args ? `⚙ ${item.name}  ${item.args}` : `⚙ ${item.name}`;
      break;
    case 'error':
      node.textContent = item.text === STOPPED_TEXT ? `■ ${item.text}` : item.text;
      break;
    default:
      node.textContent = item.text;
  }
  return node;
}

function updateAnswer(node, item) {
  let button = node.querySelector('.apply');
  if (item.applicable && !button) {
    button = document.createElement('button');
    button.type = 'button';
    button.className = 'apply';
    button.textContent = '적용';
    button.title = '이 답을 페이지에서 마지막으로 누른 입력란에 넣습니다';
    button.addEventListener('click', () => applyAnswer(item.id));
    node.append(button);
  } else if (!item.applicable && button) {
    button.remove();
  }
}

function renderTranscript() {
  pendingText.clear();
  ui.transcript.textContent = '';
  panel.nodes.clear();
  const c = panel.current;
  if (c) {
    for (const item of c.items) {
      const node = itemNode(c, item);
      panel.nodes.set(item.id, node);
      ui.transcript.append(node);
    }
  }
  renderBusy();
  scrollToEnd();
}

function renderBusy() {
  const busy = !!(panel.current && panel.current.busy);
  ui.send.textContent = busy ? '■' : '↑';
  ui.send.title = busy ? '멈추기' : '보내기';
  ui.send.classList.toggle('busy', busy);
}

function renderStatus() {
  const c = panel.current;
  let text = '';
  let ok = null;
  ui.banner.hidden = true;
  if (!panel.portUp) {
    showBanner(
      'Lumaro에 연결할 수 없습니다',
      'Lumaro가 설치되어 있는지 확인하십시오. 설치 폴더의 install.cmd 를 다시 실행하면 브라우저 연결이 등록됩니다. ' +
        (panel.portError ? `(${panel.portError})` : ''),
    );
    text = '연결 안 됨 · 다시 연결하는 중';
    ok = false;
  } else if (panel.hostMissing) {
    showBanner(
      HOST_MISSING_CONN,
      'Windows에서 Lumaro를 실행하십시오(시작 메뉴의 Lumaro 또는 lumaro-host.exe). 실행되면 이 패널이 저절로 다시 연결됩니다.',
    );
    text = HOST_MISSING_CONN;
    ok = false;
  } else if (c && c.conn) {
    text = c.conn.text;
    ok = c.conn.ok;
  } else {
    text = '연결하는 중…';
  }
  ui.status.textContent = text;
  ui.status.classList.toggle('ok', ok === true);
  ui.status.classList.toggle('bad', ok === false);
  renderBusy();
}

function showBanner(title, help) {
  ui.bannerTitle.textContent = title;
  ui.bannerHelp.textContent = help;
  ui.banner.hidden = false;
}

function currentProvider() {
  const s = panel.state;
  return s ? s.providers.find((p) => p.key === s.provider) || null : null;
}

function renderHeader() {
  const s = panel.state;
  if (!s) return;
  const providers = s.providers.map((p) => [p.key, `${p.name || p.key} · ${loginLabel(p.login)}`]);
  fillSelect(ui.provider, providers, s.provider);
  const models = modelsOf(s, s.provider).map((m) => [m.model, m.label || m.model || '기본']);
  fillSelect(ui.model, models, s.model);
  const p = currentProvider();
  ui.login.textContent = p && p.login === 'in' ? '로그아웃' : '로그인';
  ui.login.disabled = !p || p.login === 'missing' || p.login === 'logging_in';
}

function fillSelect(select, entries, value) {
  const same =
    select.options.length === entries.length &&
    entries.every(([v, label], i) => select.options[i].value === v && select.options[i].textContent === label);
  if (!same) {
    select.textContent = '';
    for (const [v, label] of entries) {
      const o = document.createElement('option');
      o.value = v;
      o.textContent = label;
      select.append(o);
    }
  }
  select.value = value;
  if (select.value !== value) select.selectedIndex = -1;
}

function renderAccount() {
  const a = panel.account;
  const p = currentProvider();
  ui.accountText.textContent = a ? accountText(a, p && p.key === a.provider ? p.name : a.provider) : '계정 정보를 확인하는 중…';
  ui.usage.textContent = '';
  for (const u of panel.usage || []) {
    const row = document.createElement('div');
    row.className = 'usage-row';
    const name = document.createElement('span');
    name.textContent = `${u.name} ${u.pct}%`;
    const bar = document.createElement('span');
    bar.className = 'usage-bar';
    const fill = document.createElement('i');
    fill.style.width = `${u.pct}%`;
    bar.append(fill);
    const reset = document.createElement('span');
    reset.textContent = u.reset ? `초기화 ${u.reset}` : '';
    row.append(name, bar, reset);
    ui.usage.append(row);
  }
}

// ---- controls -------------------------------------------------------------

ui.input.addEventListener('keydown', (e) => {
  // Enter while a Korean syllable is being composed finishes the syllable.
  if (e.key === 'Enter' && !e.shiftKey && !e.isComposing && e.keyCode !== 229) {
    e.preventDefault();
    sendQuestion();
  }
});
ui.send.addEventListener('click', () => sendQuestion());
ui.provider.addEventListener('change', () => {
  const key = ui.provider.value;
  const first = modelsOf(panel.state, key)[0];
  post(request.select(key, first ? first.model : ''));
});
ui.model.addEventListener('change', () => {
  if (panel.state) post(request.select(panel.state.provider, ui.model.value));
});
ui.login.addEventListener('click', () => {
  const p = currentProvider();
  if (!p || !panel.current) return;
  post(p.login === 'in' ? request.logout(panel.current.w, p.key) : request.login(panel.current.w, p.key));
});
ui.account.addEventListener('click', () => {
  const p = currentProvider();
  ui.accountBox.hidden = !ui.accountBox.hidden;
  if (ui.accountBox.hidden || !p || !panel.current) return;
  panel.account = null;
  panel.usage = null;
  renderAccount();
  post(request.account(panel.current.w, p.key));
  post(request.usage(panel.current.w, p.key));
});
ui.reset.addEventListener('click', () => {
  const c = panel.current;
  if (!c || c.busy) return;
  apply(c, c.reset());
  post(request.reset(c.w, panel.state ? panel.state.provider : '', ''));
});
ui.withPage.checked = localStorage.getItem('lumaro.withPage') === '1';
ui.withPage.addEventListener('change', () => localStorage.setItem('lumaro.withPage', ui.withPage.checked ? '1' : '0'));

// Kept for measurements: the answer text of the conversation shown.
panel.answers = () => (panel.current ? panel.current.items.filter((i) => i.kind === 'answer').map(answerText) : []);

renderStatus();
follow().then(connect);
