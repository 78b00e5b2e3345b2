// A minimal page for builds without the interface bundle: the bridge's page
// side and the product title with the reply of get_app_info.
const listeners = new Map();
window.__VORN_IPC__ = {
  dispatch(event, payloadText) {
    const payload = JSON.parse(payloadText);
    for (const cb of listeners.get(event) ?? []) cb({ event, payload });
  },
};
window.__VORN_LISTEN__ = (event, cb) => {
  if (!listeners.has(event)) listeners.set(event, []);
  listeners.get(event).push(cb);
};

let nextId = 1;
async function invoke(cmd, args = {}) {
  const id = nextId++;
  const text = await window.webkit.messageHandlers.vorn.postMessage(
    JSON.stringify({ id, cmd, args }),
  );
  const reply = JSON.parse(text);
  if (!reply.ok) throw new Error(reply.error);
  return reply.data;
}

const root = document.getElementById('root');
root.style.cssText =
  'font: 20px sans-serif; color: #eee; background: #1b1f2a; height: 100vh; padding: 40px; box-sizing: border-box';
const title = document.createElement('h1');
title.textContent = '沃恩助手';
const info = document.createElement('p');
root.append(title, info);
invoke('get_app_info').then(
  (data) => (info.textContent = `${data.name} ${data.version}`),
  (err) => (info.textContent = String(err)),
);
