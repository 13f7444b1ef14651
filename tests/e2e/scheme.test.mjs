import assert from 'node:assert/strict';
import { after, test } from 'node:test';
import { HostRun, hostAvailable, makeBundle } from './support/harness.mjs';

test('the app scheme serves the web folder with types, 404s and byte ranges', { skip: !hostAvailable() }, async () => {
    const bundle = makeBundle({ id: 'org.ambrel.e2e.scheme', page: 'scheme.html', config: '<preference name="scheme" value="app"/>' });
    after(bundle.cleanup);
    const run = new HostRun(bundle);
    await run.waitForReport('done');
    const byName = Object.fromEntries(run.reports().map((report) => [report.event, report]));

    assert.equal(byName.json.value.status, 200);
    assert.match(byName.json.value.type, /^application\/json/);
    assert.deepEqual(byName.json.value.body, { answer: 42 });
    assert.equal(byName.missing.value.status, 404);
    assert.equal(byName.outside.value.status, 404);
    assert.deepEqual(byName.range.value, { status: 206, type: byName.range.value.type, range: 'bytes 10-19/1000', body: '0123456789' });
    assert.equal(byName.rangeTooFar.value.status, 416);
    assert.equal(byName.rangeTooFar.value.range, 'bytes */1000');

    await run.stop();
});
