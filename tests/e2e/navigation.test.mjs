import assert from 'node:assert/strict';
import { after, test } from 'node:test';
import { HostRun, hostAvailable, makeBundle } from './support/harness.mjs';

test('links are allowed, handed to the desktop, or refused by the allow-lists', { skip: !hostAvailable() }, async () => {
    const bundle = makeBundle({
        id: 'org.ambrel.e2e.navigation',
        page: 'navigation.html',
        config: '<preference name="scheme" value="app"/><allow-intent href="fakeintent:*"/>',
    });
    after(bundle.cleanup);
    const run = new HostRun(bundle);

    await run.waitForLine("ERROR Internal navigation rejected - <allow-navigation> not set for url='https://refused.invalid/page'");
    // The desktop has no handler for the scheme: the host tried to open it.
    await run.waitForLine("Failed to open URL 'fakeintent:hello'");
    assert.equal((await run.waitForReport('stillHere')).path, '/navigation.html');
    assert.equal((await run.waitForReport('second')).path, '/second.html');

    await run.stop();
});
