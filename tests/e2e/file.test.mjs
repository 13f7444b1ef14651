import assert from 'node:assert/strict';
import { after, test } from 'node:test';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { HostRun, hostAvailable, makeBundle } from './support/harness.mjs';

test('the page writes, reads and copies files and shows an image from an ambfile URL', { skip: !hostAvailable() }, async () => {
    const bundle = makeBundle({ id: 'org.ambrel.e2e.file', page: 'file.html', config: '<preference name="scheme" value="app"/>' });
    after(bundle.cleanup);
    const run = new HostRun(bundle);
    await run.waitForReport('done', 30000);
    const byName = Object.fromEntries(run.reports().map((report) => [report.event, report]));

    assert.deepEqual(byName.text, { event: 'text', ok: true, value: 'grüße, world' });
    assert.deepEqual(byName.bytes, { event: 'bytes', ok: true, value: 300 });
    assert.deepEqual(byName.copy.value, { fullPath: '/copies/notes-copy.txt', text: 'grüße, world' });
    assert.deepEqual(byName.image.value, { url: 'ambfile://localhost/persistent/e2e/red.png', width: 3, height: 2 });
    assert.equal(byName.missingImage.value, 404);

    // The persistent file system is the container's Documents folder.
    const documents = join(bundle.container, 'Documents');
    assert.equal(readFileSync(join(documents, 'e2e', 'notes.txt'), 'utf8'), 'grüße, world');
    assert.ok(existsSync(join(documents, 'copies', 'notes-copy.txt')));

    await run.stop();
});
