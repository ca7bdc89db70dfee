// The test's browser: headless Chromium driven through the account page it is given, as
// a player would (fill the form, press the button), then onto the launcher's callback.
// Started by xdg-open through $BROWSER with the page address as its only argument.
//
// Environment: QLM_BROWSER_RESULT (JSON file to write), QLM_BROWSER_USER,
// QLM_BROWSER_PASSWORD, QLM_DEV_KEYS_DIR (the stand-in's server.pem, trusted by key pin).
import { chromium } from 'playwright-core';
import { X509Certificate, createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const address = process.argv[2];
const resultFile = process.env.QLM_BROWSER_RESULT;
const result = { address_ok: false };

function pinOfServerKey() {
  const pem = readFileSync(join(process.env.QLM_DEV_KEYS_DIR, 'server.pem'));
  const spki = new X509Certificate(pem).publicKey.export({ type: 'spki', format: 'der' });
  return createHash('sha256').update(spki).digest('base64');
}

const profile = mkdtempSync(join(tmpdir(), 'qlm-chromium-'));
let context;
let exitCode = 1;
try {
  const start = new URL(address);
  result.address_ok = start.searchParams.has('port') && start.searchParams.has('state') &&
                      start.searchParams.has('code_challenge') && [...start.searchParams.keys()].length === 3;
  context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    // Chromium refuses its sandbox as root; anywhere else keep it.
    chromiumSandbox: process.getuid() !== 0,
    args: [
      '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync',
      // Only this test browser trusts the stand-in, and only its one key.
      `--ignore-certificate-errors-spki-list=${pinOfServerKey()}`,
    ],
  });
  const page = context.pages()[0] ?? await context.newPage();
  const scriptErrors = [];
  page.on('console', (message) => { if (message.type() === 'error') scriptErrors.push(message.text()); });

  const form = await page.goto(address);
  result.form_status = form.status();
  await page.fill('#username', process.env.QLM_BROWSER_USER);
  await page.fill('#password', process.env.QLM_BROWSER_PASSWORD);
  const callback = page.waitForResponse((r) => new URL(r.url()).pathname === '/callback', { timeout: 30000 });
  await page.click('#submit');
  const answer = await callback;
  await page.waitForLoadState('load');

  const url = new URL(answer.url());
  result.callback_host = url.host;
  result.callback_state_ok = url.searchParams.get('state') === start.searchParams.get('state');
  result.status = answer.status();
  result.headers = await answer.allHeaders();
  result.text = await page.textContent('p');
  result.script_elements = await page.evaluate(() => document.scripts.length);
  // An inline script added to the finished page must be refused by its policy.
  try {
    await page.addScriptTag({ content: 'window.qlmScriptRan = true;' });
  } catch (error) {
    result.script_refused_with = String(error.message).split('\n')[0];
  }
  result.script_ran = await page.evaluate(() => window.qlmScriptRan === true);
  result.policy_reports = scriptErrors.filter((t) => t.includes('Content Security Policy')).length;
  exitCode = 0;
} catch (error) {
  result.error = String(error && error.stack || error);
} finally {
  if (context) await context.close().catch(() => {});
  rmSync(profile, { recursive: true, force: true });
  // Whole or not at all: the test reads the file as soon as it appears.
  if (resultFile) {
    writeFileSync(`${resultFile}.part`, JSON.stringify(result));
    renameSync(`${resultFile}.part`, resultFile);
  }
}
process.exit(exitCode);
