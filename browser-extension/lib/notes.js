// Notes whose text begins with "§" are commands for this panel, not text to
// show: the conversation id, the effort and model the tool reported, the
// account description, the usage list and an address to open.

const COMMANDS = ['session', 'effort', 'model', 'account', 'usage', 'open'];

// Returns null for an ordinary note (to be shown), or { command, value } for
// a command; an unknown or malformed command is { command: 'ignored' } and
// never shown either.
export function parseNote(text) {
  if (typeof text !== 'string' || !text.startsWith('§')) return null;
  const body = text.slice(1);
  const colon = body.indexOf(':');
  const name = colon < 0 ? body : body.slice(0, colon);
  const rest = colon < 0 ? '' : body.slice(colon + 1);
  if (colon < 0 || !COMMANDS.includes(name)) return { command: 'ignored' };
  switch (name) {
    case 'session':
    case 'effort':
    case 'model':
      return { command: name, value: rest };
    case 'account': {
      const value = parseJson(rest);
      if (!value || typeof value !== 'object' || Array.isArray(value)) return { command: 'ignored' };
      return { command: 'account', value: readAccount(value) };
    }
    case 'usage': {
      const value = parseJson(rest);
      if (!Array.isArray(value)) return { command: 'ignored' };
      return { command: 'usage', value: readUsage(value) };
    }
    case 'open': {
      const url = safeAddress(rest);
      return url ? { command: 'open', value: url } : { command: 'ignored' };
    }
  }
  return { command: 'ignored' };
}

function parseJson(text) {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

const str = (v) => (typeof v === 'string' ? v : '');

function readAccount(a) {
  const account = {
    provider: str(a.provider),
    installed: a.installed === true,
    loggedIn: a.loggedIn === true,
    email: str(a.email),
    plan: str(a.plan),
    method: str(a.method),
    expires: str(a.expires),
    models: [],
  };
  if (Array.isArray(a.models)) {
    for (const m of a.models.slice(0, 64)) {
      if (!m || typeof m !== 'object') continue;
      account.models.push({
        slug: str(m.slug),
        name: str(m.name),
        desc: str(m.desc),
        default: str(m.default),
        efforts: Array.isArray(m.efforts) ? m.efforts.filter((e) => typeof e === 'string').slice(0, 16) : [],
      });
    }
  }
  return account;
}

function readUsage(list) {
  const out = [];
  for (const e of list.slice(0, 16)) {
    if (!e || typeof e !== 'object' || typeof e.name !== 'string') continue;
    const pct = typeof e.pct === 'number' && Number.isFinite(e.pct) ? Math.max(0, Math.min(100, Math.round(e.pct))) : 0;
    out.push({ name: e.name, pct, reset: str(e.reset) });
  }
  return out;
}

// Only web sign-in pages are opened: an address from the host that names a
// script, a file or an extension page is refused.
export function safeAddress(text) {
  let url;
  try {
    url = new URL(text.trim());
  } catch {
    return null;
  }
  return url.protocol === 'https:' || url.protocol === 'http:' ? url.href : null;
}

// How an account description reads in the panel.
export function accountText(account, providerName) {
  const name = providerName || account.provider || '공급자';
  if (!account.installed) return `${name}: 도구가 설치되어 있지 않습니다`;
  if (!account.loggedIn) return `${name}: 로그인되어 있지 않습니다`;
  const parts = [`${name}: 로그인됨`];
  if (account.email) parts.push(account.email);
  if (account.plan) parts.push(account.plan);
  return parts.join(' · ');
}
