// The messages between this panel and the host, as the relay passes them:
// requests are built here with every key the host reads; events are checked
// here so the rest of the panel can trust their shape.

export const EVENT_KINDS = ['state', 'conn', 'text', 'tool', 'done', 'note'];
export const LOGIN_STATES = ['unknown', 'checking', 'missing', 'out', 'logging_in', 'in'];

// The relay's texts when the resident host is not running.
export const HOST_MISSING_CONN = 'Lumaro 본체가 실행 중이 아닙니다';

const str = (v) => (typeof v === 'string' ? v : '');
const windowId = (v) => (Number.isSafeInteger(v) && v >= 0 ? v : 0);

export const request = {
  hello: (browser) => ({ t: 'hello', browser }),
  open: (w, title) => ({ t: 'open', w, title: str(title) }),
  close: (w) => ({ t: 'close', w }),
  send: (w, text, context, provider, model) => ({ t: 'send', w, text, context, provider, model }),
  stop: (w) => ({ t: 'stop', w }),
  usage: (w, provider) => ({ t: 'usage', w, provider }),
  login: (w, provider) => ({ t: 'login', w, provider, method: '' }),
  logout: (w, provider) => ({ t: 'logout', w, provider }),
  account: (w, provider) => ({ t: 'account', w, provider }),
  select: (provider, model) => ({ t: 'select', provider, model }),
  reset: (w, provider, session) => ({ t: 'reset', w, provider, session: str(session) }),
};

// An event as the panel uses it, or null when it is not one. Keys are read
// leniently, like the host's own readers do.
export function readEvent(message) {
  if (!message || typeof message !== 'object' || !EVENT_KINDS.includes(message.t)) return null;
  const w = windowId(message.w);
  switch (message.t) {
    case 'state':
      return readState(message);
    case 'conn':
      return { t: 'conn', w, ok: message.ok === true, text: str(message.text) };
    case 'text':
      return { t: 'text', w, text: str(message.text), new: message.new === true };
    case 'tool':
      return { t: 'tool', w, name: str(message.name), args: str(message.args) };
    case 'done':
      return { t: 'done', w, error: str(message.error) };
    case 'note':
      return { t: 'note', w, text: str(message.text) };
  }
  return null;
}

function readState(m) {
  const providers = (Array.isArray(m.providers) ? m.providers.slice(0, 16) : []).map((p) => {
    const o = p && typeof p === 'object' ? p : {};
    const login = LOGIN_STATES.includes(o.login) ? o.login : 'unknown';
    return { key: str(o.key), name: str(o.name), login };
  });
  const models = (Array.isArray(m.models) ? m.models.slice(0, 64) : []).map((e) => {
    const o = e && typeof e === 'object' ? e : {};
    return { provider: str(o.provider), model: str(o.model), label: str(o.label) };
  });
  return { t: 'state', w: 0, providers, provider: str(m.provider), model: str(m.model), models };
}

// The texts a login state shows beside a provider's name.
export function loginLabel(state) {
  switch (state) {
    case 'in':
      return '로그인됨';
    case 'out':
      return '로그인 필요';
    case 'missing':
      return '설치 안 됨';
    case 'logging_in':
      return '로그인 중';
    case 'checking':
      return '확인 중';
    default:
      return '알 수 없음';
  }
}

// The models of one provider, in the order the host listed them.
export function modelsOf(state, provider) {
  return state ? state.models.filter((m) => m.provider === provider) : [];
}
