// Headless Chromium on the web pages of a running Parlowin, as a person on a
// phone uses them: log in, find a recording by the caller's number, play it
// (the audio element's time advances), see it marked heard, delete it after
// confirming. Everything stays on 127.0.0.1; every wait is bounded.
//
// Environment: WEB_URL (https://127.0.0.1:PORT), WEB_PASSWORD, WEB_NUMBER,
// WEB_OUT (a folder: the audio fetched, screenshots, the browser's profile).
// Exits 0 when every step held; otherwise prints the step that failed.
import { chromium } from 'playwright-core';
import fs from 'node:fs';
import path from 'node:path';

const base = process.env.WEB_URL;
const out = process.env.WEB_OUT;
const number = process.env.WEB_NUMBER;
const step = (what) => console.log('step: ' + what);

const context = await chromium.launchPersistentContext(path.join(out, 'profile'), {
  executablePath: '/usr/bin/chromium',
  headless: true,
  ignoreHTTPSErrors: true,
  viewport: { width: 390, height: 844 },
  timeout: 30000,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync',
         '--autoplay-policy=no-user-gesture-required'],
});
let failed = false;
try {
  const page = context.pages()[0] ?? await context.newPage();
  page.setDefaultTimeout(15000);
  const blocked = [];
  page.on('console', (m) => { if (/Content Security Policy/.test(m.text())) blocked.push(m.text()); });
  // Whatever the browser asks for by itself (the tab's icon) is there too.
  const missing = [];
  page.on('response', (r) => { if (r.status() === 404) missing.push(r.url()); });

  step('log in');
  await page.goto(base + '/');
  await page.waitForURL(/\/login$/);
  await page.screenshot({ path: path.join(out, 'login-phone.png') });
  await page.fill('input[name=password]', process.env.WEB_PASSWORD);
  await Promise.all([page.waitForURL(base + '/'), page.click('form[action="/login"] button')]);

  step('find the recording by number');
  await page.fill('input[name=q]', number);
  await Promise.all([page.waitForURL(/\?q=/), page.click('form.filter button')]);
  const entry = page.locator('ul.recordings li', { hasText: number });
  if ((await entry.count()) !== 1) throw new Error('no single entry for ' + number);
  if ((await entry.getAttribute('class')) !== 'unheard') throw new Error('not listed as unheard');
  await page.screenshot({ path: path.join(out, 'list-phone.png'), fullPage: true });

  step('play it');
  await Promise.all([page.waitForURL(/\/play\//), entry.locator('a').click()]);
  const heard = page.waitForResponse((r) => r.url().includes('/heard/'));
  await page.evaluate(() => document.querySelector('audio').play());
  await page.waitForFunction(() => document.querySelector('audio').currentTime > 1.0,
                             null, { timeout: 20000 });
  if ((await heard).status() !== 303) throw new Error('marking heard was refused');
  const src = await page.$eval('audio', (a) => a.src);
  const bytes = await page.evaluate(async (u) => {
    const r = await fetch(u);
    return Array.from(new Uint8Array(await r.arrayBuffer()));
  }, src);
  fs.writeFileSync(path.join(out, 'played.mp3'), Buffer.from(bytes));
  await page.screenshot({ path: path.join(out, 'play-phone.png') });

  step('see it heard');
  await page.goto(base + '/');
  if ((await page.locator('ul.recordings li.unheard', { hasText: number }).count()) !== 0)
    throw new Error('still unheard');

  step('delete it after confirming');
  await page.goto(base + '/?q=' + number);
  await Promise.all([page.waitForURL(/\/play\//), page.locator('ul.recordings li a').first().click()]);
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.screenshot({ path: path.join(out, 'play-desktop.png') });
  let asked = '';
  page.once('dialog', (d) => { asked = d.message(); d.accept(); });
  await Promise.all([page.waitForURL(base + '/'),
                     page.click('form[action^="/delete/"] button')]);
  if (!asked) throw new Error('deleted without asking');
  if ((await page.locator('ul.recordings li', { hasText: number }).count()) !== 0)
    throw new Error('still listed after delete');
  await page.screenshot({ path: path.join(out, 'list-desktop.png'), fullPage: true });
  if (blocked.length) throw new Error('the page broke its own policy: ' + blocked[0]);
  if (missing.length) throw new Error('asked for what is not there: ' + missing[0]);
  console.log('ok');
} catch (e) {
  failed = true;
  console.log('failed: ' + e.message);
} finally {
  await context.close();
}
process.exit(failed ? 1 : 0);
