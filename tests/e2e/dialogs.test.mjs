import assert from 'node:assert/strict';
import { after, test } from 'node:test';
import { HostRun, hostAvailable, makeBundle } from './support/harness.mjs';

test('alert, confirm and prompt are shown natively and answered back to the page', { skip: !hostAvailable() }, async () => {
    const bundle = makeBundle({ id: 'org.ambrel.e2e.dialogs', page: 'dialogs.html', config: '<preference name="scheme" value="app"/>' });
    after(bundle.cleanup);
    const run = new HostRun(bundle);
    const shown = () => run.lines.filter((line) => line.startsWith('Showing alert')).length;

    await run.waitUntil(() => shown() === 1, 'the alert');
    await run.action('answer-alert', "'0'");
    await run.waitUntil(() => shown() === 2, 'the confirm');
    await run.action('answer-alert', "'1'"); // Cancel
    await run.waitUntil(() => shown() === 3, 'the prompt');
    await run.action('answer-alert', "'0:Zed'");

    const answers = await run.waitForReport('answers');
    assert.deepEqual(answers, { event: 'answers', confirmed: false, name: 'Zed' });
    assert.ok(run.lines.includes('Showing alert "E2E"'), 'dialogs carry the app\'s display name');
    await run.stop();
});
