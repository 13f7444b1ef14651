import assert from 'node:assert/strict';
import { after, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { HostRun, hostAvailable, makeBundle } from './support/harness.mjs';

// The host logs its view state on request: "State: launch view alpha A, web view hidden|shown".
async function viewState(run) {
    const before = run.lines.length;
    await run.action('log-state');
    const line = await run.waitUntil((r) => r.lines.slice(before).find((l) => l.startsWith('State: ')), 'the state line');
    const match = /launch view alpha ([0-9.]+), web view (hidden|shown)/.exec(line);
    assert.ok(match, line);
    return { launchAlpha: Number(match[1]), webView: match[2] };
}

test('the launch view covers the page until the first load, then fades out', { skip: !hostAvailable() }, async () => {
    const bundle = makeBundle({ id: 'org.ambrel.e2e.launch', page: 'launch.html', config: '<preference name="scheme" value="app"/>' });
    after(bundle.cleanup);
    const run = new HostRun(bundle);
    await run.waitForReport('ready');
    // The default fade takes 250 ms.
    await sleep(600);
    assert.deepEqual(await viewState(run), { launchAlpha: 0, webView: 'shown' });
    await run.stop();
});

test('with AutoHideSplashScreen off the launch view stays until the page hides it', { skip: !hostAvailable() }, async () => {
    const bundle = makeBundle({
        id: 'org.ambrel.e2e.launchManual',
        page: 'launch.html',
        config: '<preference name="scheme" value="app"/><preference name="AutoHideSplashScreen" value="false"/>',
    });
    after(bundle.cleanup);
    const run = new HostRun(bundle);
    await run.waitForReport('ready');
    assert.deepEqual(await viewState(run), { launchAlpha: 1, webView: 'shown' });

    await run.action('pause');
    await run.action('resume');
    await run.waitForReport('hidden');
    assert.deepEqual(await viewState(run), { launchAlpha: 0, webView: 'shown' });
    await run.stop();
});
