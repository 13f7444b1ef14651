import assert from 'node:assert/strict';
import { after, test } from 'node:test';
import { HostRun, hostAvailable, makeBundle } from './support/harness.mjs';

const APP_SCHEME = '<preference name="scheme" value="app"/><preference name="hostname" value="localhost"/>';

test('the bridge carries calls, streams, bytes and errors between page and plugins', { skip: !hostAvailable() }, async () => {
    const bundle = makeBundle({ id: 'org.ambrel.e2e.bridge', page: 'bridge.html', config: APP_SCHEME });
    after(bundle.cleanup);
    const run = new HostRun(bundle);
    await run.waitForReport('done');
    const byName = Object.fromEntries(run.reports().map((report) => [report.event, report]));

    assert.deepEqual(byName.roundTrip, { event: 'roundTrip', ok: true, value: ['text', 42, { nested: [true, null] }] });
    assert.deepEqual(byName.stream.value, [0, 1, 2]);
    assert.deepEqual(byName.arrayBuffer, { event: 'arrayBuffer', ok: true, value: 256 });
    assert.deepEqual(byName.pluginError, { event: 'pluginError', ok: true, value: 'no thanks' });
    assert.deepEqual(byName.unknownService, { event: 'unknownService', ok: true, value: ['still alive'] });
    assert.ok(run.lines.includes("ERROR: Plugin 'NoSuchService' not found, or is not a AMBPlugin. Check your plugin mapping in config.xml."));

    assert.deepEqual(await run.stop(), { code: 0, signal: null });
});
