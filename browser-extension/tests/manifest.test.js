import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';

const here = new URL('..', import.meta.url);
const manifest = JSON.parse(readFileSync(new URL('manifest.json', here), 'utf8'));

// The id a browser gives an unpacked extension with this key.
function idOf(key) {
  const hex = createHash('sha256').update(Buffer.from(key, 'base64')).digest('hex').slice(0, 32);
  return [...hex].map((d) => String.fromCharCode(97 + parseInt(d, 16))).join('');
}

test('the key gives the id the host lets start its relay', () => {
  const header = readFileSync(new URL('../lumaro-host/src/relay/browser_manifest.h', here), 'utf8');
  const ids = [...header.matchAll(/"([a-p]{32})"/g)].map((m) => m[1]);
  assert.ok(ids.includes(idOf(manifest.key)), `${idOf(manifest.key)} not among ${ids}`);
});

test('the manifest names what the panel uses', () => {
  assert.equal(manifest.manifest_version, 3);
  for (const p of ['sidePanel', 'nativeMessaging', 'scripting', 'tabs']) assert.ok(manifest.permissions.includes(p), p);
  for (const file of [manifest.side_panel.default_path, manifest.background.service_worker, ...manifest.content_scripts[0].js]) {
    assert.ok(readFileSync(new URL(file, here)).length > 0, file);
  }
});
