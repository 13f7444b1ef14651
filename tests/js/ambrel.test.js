'use strict';

// Tests for the page runtime js/ambrel.js, run with `node --test tests/js/`.
// Each test builds a fresh runtime inside a fake window whose message
// handler records what the page posts.

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');

const SCRIPT = path.join(__dirname, '..', '..', 'js', 'ambrel.js');
const { createRuntime, findAmbrelPath } = require(SCRIPT);

const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

function makePage({ handler = true, readyState = 'complete' } = {}) {
    const posted = [];
    const logs = [];
    const win = new EventTarget();
    const doc = new EventTarget();
    doc.readyState = readyState;
    win.document = doc;
    win.console = {
        log: (...a) => logs.push(['log', ...a]),
        warn: (...a) => logs.push(['warn', ...a]),
        error: (...a) => logs.push(['error', ...a]),
    };
    const installHandler = () => {
        win.webkit = { messageHandlers: { ambrel: { postMessage: (m) => posted.push(m) } } };
    };
    if (handler) installHandler();
    const ambrel = createRuntime(win);
    const exec = ambrel.require('ambrel/exec');
    // Runs a script the way the host evaluates it in the page; `scope` adds
    // page globals the script refers to.
    const hostEval = (script, scope = {}) =>
        new Function('ambrel', 'document', ...Object.keys(scope), script)(ambrel, doc, ...Object.values(scope));
    return { win, doc, posted, logs, ambrel, exec, hostEval, installHandler };
}

function recorder() {
    const calls = [];
    const fn = (...args) => calls.push(args);
    fn.calls = calls;
    return fn;
}

const bytesOf = (buffer) => [...new Uint8Array(buffer)];
const b64 = (bytes) => Buffer.from(bytes).toString('base64');

test('a call is posted as [callbackId, service, action, args]', () => {
    const { posted, exec, win } = makePage();
    exec(() => {}, () => {}, 'File', 'readAsText', ['a.txt', 0, { x: 1 }]);
    assert.equal(posted.length, 1);
    const [id, service, action, args] = posted[0];
    assert.match(id, /^File\d+$/);
    assert.deepEqual([service, action, args], ['File', 'readAsText', ['a.txt', 0, { x: 1 }]]);
    assert.equal(win.ambrel.require('ambrel/exec'), exec);
});

test('callback ids are unique, increasing, and only use [A-Za-z0-9._-] within 100 characters', () => {
    const { posted, exec } = makePage();
    const cases = [
        ['Camera', /^Camera\d+$/],
        ['my plugin/"x"', /^mypluginx\d+$/],
        ['org.ex-ample_X', /^org\.ex-ample_X\d+$/],
        ['S'.repeat(150), /^S+\d+$/],
        ['', /^\d+$/],
    ];
    for (const [service, pattern] of cases) {
        exec(() => {}, null, service, 'act', []);
        const id = posted.at(-1)[0];
        assert.match(id, pattern, service);
        assert.match(id, /^[A-Za-z0-9._-]{1,100}$/, service);
        assert.equal(posted.at(-1)[1], service, 'the service itself is sent as given');
    }
    const numbers = posted.map(([id]) => Number(/\d+$/.exec(id)[0]));
    for (let i = 1; i < numbers.length; i++) assert.ok(numbers[i] > numbers[i - 1]);
});

test('a call with no callbacks asks for no reply; one callback is enough for a real id', () => {
    const { posted, exec } = makePage();
    exec(null, undefined, 'Toast', 'show', ['hi']);
    exec(undefined, () => {}, 'Toast', 'show');
    assert.equal(posted[0][0], 'INVALID');
    assert.match(posted[1][0], /^Toast\d+$/);
    assert.deepEqual(posted[1][3], [], 'missing args become an empty list');
});

test('bad arguments are refused before anything is posted', () => {
    const { posted, exec } = makePage();
    const cases = [
        [() => {}, null, 'S', 'a', 'not an array'],
        [() => {}, null, 42, 'a', []],
        [() => {}, null, 'S', null, []],
        ['nope', null, 'S', 'a', []],
    ];
    for (const args of cases) assert.throws(() => exec(...args), TypeError);
    assert.equal(posted.length, 0);
});

test('binary arguments are encoded at the top level only', () => {
    const { posted, exec } = makePage();
    const all = Uint8Array.from({ length: 256 }, (_, i) => i);
    const backing = Uint8Array.from([9, 9, 1, 2, 3, 9]);
    const view = backing.subarray(2, 5);
    const nested = new Uint8Array([7]).buffer;
    const args = [all.buffer, view, new DataView(backing.buffer, 0, 2), [nested], { b: nested }, 'text', new ArrayBuffer(0)];
    exec(null, null, 'S', 'a', args);

    const sent = posted[0][3];
    assert.deepEqual(sent[0], { AMBType: 'ArrayBuffer', data: b64(all) });
    assert.deepEqual(sent[1], { AMBType: 'ArrayBuffer', data: b64([1, 2, 3]) }, 'a view sends only its own bytes');
    assert.deepEqual(sent[2], { AMBType: 'ArrayBuffer', data: b64([9, 9]) });
    assert.equal(sent[3][0], nested);
    assert.equal(sent[4].b, nested);
    assert.equal(sent[5], 'text');
    assert.deepEqual(sent[6], { AMBType: 'ArrayBuffer', data: '' });
    assert.equal(args[0], all.buffer, "the caller's array is not changed");
});

test('Base64 padding is right for every length modulo 3, both ways', () => {
    const { posted, exec } = makePage();
    for (let n = 0; n <= 7; n++) {
        const bytes = Uint8Array.from({ length: n }, (_, i) => 250 - 37 * i);
        const success = recorder();
        exec(success, null, 'S', 'echo', [bytes]);
        const [id, , , [record]] = posted.at(-1);
        assert.equal(record.data, b64(bytes), `encode ${n} bytes`);
        exec.nativeCallback(id, 1, record, 0, 1);
        assert.deepEqual(bytesOf(success.calls[0][0]), [...bytes], `decode ${n} bytes`);
    }
});

test('reply status decides which callback runs; keepCallback decides whether it stays', () => {
    const { posted, exec } = makePage();
    for (let status = 0; status <= 9; status++) {
        for (const keep of [0, 1]) {
            const success = recorder();
            const fail = recorder();
            exec(success, fail, 'S', 'a', []);
            const id = posted.at(-1)[0];
            exec.nativeCallback(id, status, 'm', keep, 1);
            const label = `status ${status} keep ${keep}`;
            assert.deepEqual(success.calls, status === 1 ? [['m']] : [], label);
            assert.deepEqual(fail.calls, status > 1 ? [['m']] : [], label);

            exec.nativeCallback(id, 1, 'again', 0, 1);
            const stillThere = success.calls.some(([m]) => m === 'again');
            assert.equal(stillThere, keep === 1, label);
        }
    }
});

test('replies written by the host as script text reach the callbacks', () => {
    const { posted, exec, hostEval } = makePage();
    const success = recorder();
    const fail = recorder();
    exec(success, fail, 'Device', 'getInfo', []);
    const id = posted[0][0];
    hostEval(`ambrel.require('ambrel/exec').nativeCallback('${id}',1,{"uuid":"u","n":[1,2]},1, 1)`);
    hostEval(`ambrel.require('ambrel/exec').nativeCallback('${id}',9,"quote \\" and \\\\",0, 1)`);
    assert.deepEqual(success.calls, [[{ uuid: 'u', n: [1, 2] }]]);
    assert.deepEqual(fail.calls, [['quote " and \\']]);
});

test('binary and multipart replies are decoded', () => {
    const { posted, exec } = makePage();
    const success = recorder();
    exec(success, null, 'S', 'a', []);
    const id = posted[0][0];
    const all = Uint8Array.from({ length: 256 }, (_, i) => 255 - i);

    exec.nativeCallback(id, 1, { AMBType: 'ArrayBuffer', data: b64(all) }, 1, 1);
    exec.nativeCallback(id, 1, {
        AMBType: 'MultiPart',
        messages: [{ AMBType: 'ArrayBuffer', data: b64([1, 2]) }, 'text', 5, { nested: { AMBType: 'ArrayBuffer', data: 'AA==' } }],
    }, 1, 1);
    exec.nativeCallback(id, 1, { AMBType: 'ArrayBuffer' }, 0, 1);

    const [[whole], parts, [incomplete]] = success.calls;
    assert.ok(whole instanceof ArrayBuffer);
    assert.deepEqual(bytesOf(whole), [...all]);
    assert.equal(parts.length, 4, 'multipart parts are spread over the arguments');
    assert.deepEqual(bytesOf(parts[0]), [1, 2]);
    assert.deepEqual(parts.slice(1), ['text', 5, { nested: { AMBType: 'ArrayBuffer', data: 'AA==' } }]);
    assert.deepEqual(incomplete, { AMBType: 'ArrayBuffer' }, 'a record without data stays as it is');
});

test('a throwing callback or a bad reply is logged and the runtime goes on', () => {
    const { posted, exec, logs } = makePage();
    const after = recorder();
    exec(() => { throw new Error('boom'); }, null, 'S', 'a', []);
    exec(null, () => { throw new Error('bang'); }, 'S', 'a', []);
    exec(after, null, 'S', 'a', []);
    exec(after, null, 'S', 'a', []);
    const ids = posted.map(([id]) => id);

    exec.nativeCallback(ids[0], 1, 'x', 0, 1);
    exec.nativeCallback(ids[1], 2, 'x', 0, 1);
    exec.nativeCallback(ids[2], 1, { AMBType: 'ArrayBuffer', data: '@@@@' }, 0, 1);
    exec.nativeCallback('Unknown999', 1, 'x', 0, 1);
    exec.nativeCallback(ids[3], 1, 'fine', 0, 1);

    assert.deepEqual(after.calls, [['fine']]);
    const errors = logs.filter(([kind]) => kind === 'error');
    assert.deepEqual(errors.map((e) => e.at(-1).message), ['boom', 'bang', 'ambrel: malformed Base64 in reply']);
});

test('calls made before the message handler exists are queued for the host to fetch', () => {
    const { exec, hostEval, logs } = makePage({ handler: false });
    assert.equal(typeof exec.nativeFetchMessages(), 'object', 'nothing queued is not a string');

    exec(() => {}, null, 'A', 'one', [new Uint8Array([255])]);
    exec(null, null, 'B', 'two', []);
    const text = exec.nativeFetchMessages();
    assert.equal(typeof text, 'string');
    const batch = JSON.parse(text);
    assert.deepEqual(batch.map((c) => c.slice(1)), [
        ['A', 'one', [{ AMBType: 'ArrayBuffer', data: '/w==' }]],
        ['B', 'two', []],
    ]);
    assert.match(batch[0][0], /^A\d+$/);
    assert.equal(batch[1][0], 'INVALID');
    assert.notEqual(typeof exec.nativeFetchMessages(), 'string', 'fetching empties the queue');

    // The host wraps every script it evaluates like this and takes back the result.
    const wrapped = (body) => `return (function(){try{return ambrel.require('ambrel/exec').nativeEvalAndFetch(function(){${body}})}catch(e){console.log('exception nativeEvalAndFetch : '+e);};})()`;
    const fetched = hostEval(wrapped("ambrel.require('ambrel/exec')(null, null, 'C', 'three', [1]);"));
    assert.deepEqual(JSON.parse(fetched), [['INVALID', 'C', 'three', [1]]]);

    const afterThrow = hostEval(wrapped("ambrel.require('ambrel/exec')(null, null, 'D', 'x', []); throw new Error('oops');"));
    assert.deepEqual(JSON.parse(afterThrow), [['INVALID', 'D', 'x', []]]);
    assert.equal(logs.filter(([kind]) => kind === 'log').at(-1).at(-1).message, 'oops');
    assert.notEqual(typeof hostEval(wrapped('')), 'string');
});

test('queued calls go out first, in order, once the handler appears', () => {
    const { exec, posted, installHandler } = makePage({ handler: false, readyState: 'loading' });
    exec(null, null, 'S', 'first', []);
    installHandler();
    exec(null, null, 'S', 'second', []);
    assert.deepEqual(posted.map((c) => c[2]), ['first', 'second']);
    assert.equal(exec.nativeFetchMessages(), null);

    const page = makePage({ handler: false, readyState: 'loading' });
    page.exec(null, null, 'S', 'early', []);
    page.installHandler();
    page.doc.dispatchEvent(new Event('DOMContentLoaded'));
    assert.deepEqual(page.posted.map((c) => c[2]), ['early'], 'deviceready drains the queue too');
});

test('the promise form resolves on success and rejects on failure', async () => {
    const { posted, ambrel, exec } = makePage();
    assert.equal(ambrel.exec, exec.promise);

    const ok = ambrel.exec('S', 'a', []);
    const bad = ambrel.exec('S', 'b', []);
    const multi = ambrel.exec('S', 'c', []);
    exec.nativeCallback(posted[0][0], 1, { value: 1 }, 0, 1);
    exec.nativeCallback(posted[1][0], 9, { code: 3 }, 0, 1);
    exec.nativeCallback(posted[2][0], 1, { AMBType: 'MultiPart', messages: [{ AMBType: 'ArrayBuffer', data: 'AQI=' }, 'x'] }, 0, 1);

    assert.deepEqual(await ok, { value: 1 });
    await assert.rejects(bad, (reason) => reason.code === 3);
    const parts = await multi;
    assert.deepEqual([bytesOf(parts[0]), parts[1]], [[1, 2], 'x']);
    await assert.rejects(ambrel.exec('S', 'a', 'not an array'), TypeError);
    assert.equal(posted.length, 3);
});

test('document and window events carry the data record', async () => {
    const { ambrel, doc, win } = makePage();
    const seen = [];
    for (const name of ['resign', 'pause', 'resume']) doc.addEventListener(name, (e) => seen.push([name, e.extra, e.type]));
    win.addEventListener('native.keyboardshow', (e) => seen.push(['kb', e.keyboardHeight]));

    ambrel.fireDocumentEvent('resume', { extra: 'r', type: 'not-a-type' });
    assert.deepEqual(seen, [], 'a detached event waits for a later task');
    await tick();
    assert.deepEqual(seen.at(-1), ['resume', 'r', 'resume'], 'data is copied; the event keeps its own type');

    ambrel.fireDocumentEvent('resign');
    ambrel.fireDocumentEvent('pause', null, true);
    assert.deepEqual(seen.slice(1).map((entry) => entry[0]), ['resign', 'pause'], 'a no-detach event runs at once, after those fired before it');
    await tick();
    assert.equal(seen.length, 3, 'nothing is dispatched twice');

    ambrel.fireWindowEvent('native.keyboardshow', { keyboardHeight: 291 });
    assert.deepEqual(seen.at(-1), ['kb', 291]);
});

test('the keyboard scripts of the host update isVisible and fire window events', () => {
    const { ambrel, win, hostEval } = makePage();
    const seen = [];
    for (const name of ['native.keyboardshow', 'native.keyboardhide']) {
        win.addEventListener(name, (e) => seen.push([name, e.keyboardHeight, ambrel.plugins.Keyboard.isVisible]));
    }
    assert.equal(ambrel.plugins.Keyboard.isVisible, false);
    hostEval("ambrel.plugins.Keyboard.isVisible = true; ambrel.fireWindowEvent('native.keyboardshow', { 'keyboardHeight': 291 }); ");
    hostEval("ambrel.plugins.Keyboard.isVisible = false; ambrel.fireWindowEvent('native.keyboardhide'); ");
    assert.deepEqual(seen, [['native.keyboardshow', 291, true], ['native.keyboardhide', undefined, false]]);
});

test('deviceready fires once when the DOM is ready, and late listeners still hear it', async () => {
    for (const readyState of ['loading', 'interactive', 'complete']) {
        const { doc, hostEval } = makePage({ readyState });
        const early = recorder();
        doc.addEventListener('deviceready', early);
        await tick();
        assert.equal(early.calls.length, readyState === 'loading' ? 0 : 1, readyState);
        if (readyState === 'loading') {
            doc.dispatchEvent(new Event('DOMContentLoaded'));
            doc.dispatchEvent(new Event('DOMContentLoaded'));
            assert.equal(early.calls.length, 1);
        }

        const late = recorder();
        const lateObject = { handleEvent: recorder() };
        doc.addEventListener('deviceready', late);
        doc.addEventListener('deviceready', lateObject);
        // What the host evaluates to hand an opened URL to the page.
        const handleOpenURL = recorder();
        hostEval("document.addEventListener('deviceready',function(){if (typeof handleOpenURL === 'function') { handleOpenURL(\"app://open?x=1\");}});", { handleOpenURL });
        assert.equal(late.calls.length, 0, 'late listeners are not called inside addEventListener');
        await tick();
        assert.equal(late.calls.length, 1);
        assert.equal(late.calls[0][0], early.calls[0][0], 'the same event');
        assert.equal(lateObject.handleEvent.calls.length, 1);
        assert.deepEqual(handleOpenURL.calls, [['app://open?x=1']]);
        assert.equal(early.calls.length, 1, 'earlier listeners are not called again');
    }
});

test('module registry', () => {
    const { ambrel } = makePage();
    let runs = 0;
    ambrel.define('my/mod', (require, exports) => { runs++; exports.exec = require('ambrel/exec'); });
    ambrel.define('my/value', () => 42);
    assert.equal(ambrel.require('my/mod'), ambrel.require('my/mod'));
    assert.equal(runs, 1);
    assert.equal(ambrel.require('my/mod').exec, ambrel.require('ambrel/exec'));
    assert.equal(ambrel.require('my/value'), 42);
    assert.throws(() => ambrel.require('my/missing'), /not defined/);
    assert.throws(() => ambrel.define('my/value', () => 1), /already defined/);
});

test('host settings and identity are exposed', () => {
    const { ambrel, win } = makePage();
    assert.equal(ambrel.platformId, 'linux');
    assert.match(ambrel.version, /^\d+\.\d+\.\d+$/);
    assert.deepEqual([ambrel.assetsUrl, ambrel.serverUrl], [null, null]);
    win.AMB_ASSETS_URL = 'app://localhost';
    win.WEBVIEW_SERVER_URL = 'app://localhost/_srv';
    assert.deepEqual([ambrel.assetsUrl, ambrel.serverUrl], ['app://localhost', 'app://localhost/_srv']);
});

test('findAmbrelPath gives the folder of the loading script', () => {
    const cases = [
        ['app://localhost/www/ambrel.js', 'app://localhost/www/'],
        ['file:///opt/app/www/js/ambrel.js?v=2#top', 'file:///opt/app/www/js/'],
        ['ambrel.js', ''],
        ['', ''],
        [undefined, ''],
    ];
    for (const [src, expected] of cases) {
        assert.equal(findAmbrelPath({ currentScript: src === undefined ? null : { src } }), expected, String(src));
    }
    assert.equal(findAmbrelPath(null), '');
});

// Loads the file as a page would: a plain script in a window, no module system.
function loadInPage(source, src) {
    const win = new EventTarget();
    win.document = new EventTarget();
    win.document.readyState = 'complete';
    win.document.currentScript = { src };
    const warnings = [];
    Object.assign(win, { window: win, Event, setTimeout, console: { ...console, warn: (m) => warnings.push(m) } });
    const context = vm.createContext(win);
    vm.runInContext(source, context);
    return { win, warnings, run: (s) => vm.runInContext(s, context) };
}

test('as a page script it installs window.ambrel once, and its path line can be replaced', async () => {
    const source = fs.readFileSync(SCRIPT, 'utf8');
    const line = 'var pathPrefix = findAmbrelPath();';
    assert.equal(source.split(line).length, 2, 'the path line appears exactly once');

    const page = loadInPage(source, 'app://localhost/www/ambrel.js');
    assert.equal(page.win.ambrel.pathPrefix, 'app://localhost/www/');
    assert.equal(page.win.module, undefined);
    const first = page.win.ambrel;
    page.run(source);
    assert.equal(page.win.ambrel, first, 'a second copy does not replace the first');
    assert.equal(page.warnings.length, 1);

    const injected = loadInPage(source.replace(line, "var pathPrefix = 'app://localhost/_app_file_/b/www/';"), '');
    assert.equal(injected.win.ambrel.pathPrefix, 'app://localhost/_app_file_/b/www/');
    const ready = recorder();
    injected.win.document.addEventListener('deviceready', ready);
    await tick();
    assert.equal(ready.calls.length, 1);
});
