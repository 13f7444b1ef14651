import assert from 'node:assert/strict';
import { after, test } from 'node:test';
import { HostRun, hostAvailable, invokeAgain, makeBundle } from './support/harness.mjs';

test('a URL given at start and one handed over by a second invocation reach handleOpenURL', { skip: !hostAvailable() }, async () => {
    const bundle = makeBundle({ id: 'org.ambrel.e2e.openurl', page: 'openurl.html', config: '<preference name="scheme" value="app"/>' });
    after(bundle.cleanup);
    const run = new HostRun(bundle, ['--open-url', 'e2e-open://first?x=1']);

    await run.waitForReport('ready');
    assert.equal((await run.waitForReport('opened')).url, 'e2e-open://first?x=1');

    const second = await invokeAgain(bundle, ['--open-url', "e2e-open://second/it's?q=%22x%22"]);
    assert.equal(second.code, 0, second.output);
    await run.waitUntil((r) => r.reports().filter((report) => report.event === 'opened').length === 2, 'the second URL');
    assert.deepEqual(run.reports().filter((report) => report.event === 'opened').map((report) => report.url),
        ['e2e-open://first?x=1', "e2e-open://second/it's?q=%22x%22"]);

    await run.stop();
});
