import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, test } from 'node:test';
import { HostRun, hostAvailable, makeBundle } from './support/harness.mjs';

const clip = join(dirname(fileURLToPath(import.meta.url)), '..', 'gtk', 'media', 'clip.webm');

for (const [mode, config] of [
    ['app scheme', '<preference name="scheme" value="app"/>'],
    ['file', ''],
]) {
    test(`a WebM from the web folder plays to its end and seeks (${mode})`, { skip: !hostAvailable() }, async () => {
        const bundle = makeBundle({
            id: `org.ambrel.e2e.media${mode === 'file' ? 'File' : 'Scheme'}`,
            page: 'media.html',
            config: config + '<preference name="MediaTypesRequiringUserActionForPlayback" value="none"/><preference name="AllowInlineMediaPlayback" value="true"/>',
        });
        after(bundle.cleanup);
        mkdirSync(join(bundle.bundle, 'www', 'media'));
        copyFileSync(clip, join(bundle.bundle, 'www', 'media', 'clip.webm'));
        const run = new HostRun(bundle);

        const ended = await run.waitUntil((r) => r.reports().find((report) => ['ended', 'error', 'playFailed'].includes(report.event)), 'the end of the clip', 30000);
        assert.equal(ended.event, 'ended', JSON.stringify(ended));
        assert.match(ended.src, /^http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{32}\/media\/clip\.webm$/);
        assert.ok(ended.duration > 1.5, `duration ${ended.duration}`);
        const seeked = await run.waitForReport('seeked');
        assert.ok(Math.abs(seeked.time - 1) < 0.2, `seeked to ${seeked.time}`);
        await run.stop();
    });
}
