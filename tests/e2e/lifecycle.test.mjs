import assert from 'node:assert/strict';
import { after, test } from 'node:test';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { HostRun, hostAvailable, makeBundle } from './support/harness.mjs';

function lifecycleEvents(run) {
    return run.reports().filter((report) => report.event === 'lifecycle').map((report) => report.name);
}

for (const [mode, config] of [
    ['app scheme', '<preference name="scheme" value="app"/>'],
    ['file', ''],
]) {
    test(`start page keeps its query and fragment, and state changes reach the page in order (${mode})`, { skip: !hostAvailable() }, async () => {
        const bundle = makeBundle({ id: `org.ambrel.e2e.lifecycle${mode === 'file' ? 'File' : 'Scheme'}`, page: 'lifecycle.html?from=start#top', config });
        after(bundle.cleanup);
        const run = new HostRun(bundle);

        const ready = await run.waitForReport('ready');
        assert.equal(ready.search, '?from=start');
        assert.equal(ready.hash, '#top');
        assert.equal(ready.protocol, mode === 'file' ? 'file:' : 'app:');

        await run.action('pause');
        await run.waitUntil((r) => lifecycleEvents(r).length >= 2, 'resign and pause');
        await run.action('resume');
        await run.waitUntil((r) => lifecycleEvents(r).length >= 4, 'resume and active');
        assert.deepEqual(lifecycleEvents(run), ['resign', 'pause', 'resume', 'active']);

        // Terminating empties the app's temporary folder.
        const leftOver = join(bundle.container, 'tmp', 'left', 'over.txt');
        mkdirSync(join(bundle.container, 'tmp', 'left'), { recursive: true });
        writeFileSync(leftOver, 'x');
        await run.action('terminate');
        assert.deepEqual(await run.exited, { code: 0, signal: null });
        assert.equal(existsSync(leftOver), false);
    });
}
