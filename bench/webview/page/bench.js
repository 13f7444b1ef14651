// The page side of the web view benchmark, the same for the host and for the
// raw WebKitGTK baseline: only the transport of a call differs (the page
// runtime's when a message handler "ambrel" is there, else the baseline's). The program
// starts a measurement with runBench(mode); the page reports the figures
// back with one message when it is done.
(function () {
    'use strict';

    var WARMUP_CALLS = 50;
    var TIMED_CALLS = 500;
    var BURST_CALLS = 1000;

    var handlers = window.webkit && window.webkit.messageHandlers;
    var viaHost = !!(handlers && handlers.ambrel);
    var pending = Object.create(null);
    var nextId = 1;
    var fetchCount = 0;

    // The baseline answers [id, x] with rawReply([id, x]).
    window.rawReply = function (message) {
        var resolve = pending[message[0]];
        delete pending[message[0]];
        if (resolve) {
            resolve(message[1]);
        }
    };

    function call(x) {
        if (viaHost) {
            return ambrel.exec('Echo', 'echo', [x]);
        }
        return new Promise(function (resolve) {
            var id = nextId++;
            pending[id] = resolve;
            handlers.raw.postMessage([id, x]);
        });
    }

    function report(result) {
        if (viaHost) {
            ambrel.require('ambrel/exec')(null, null, 'Echo', 'report', [result]);
        } else {
            handlers.report.postMessage(result);
        }
    }

    function payload(i) {
        return { i: i, text: 'hello world' };
    }

    // The host's Promise form resolves with the array of arguments.
    function checkReply(reply, i) {
        var value = viaHost ? reply && reply[0] : reply;
        if (!value || value.i !== i) {
            throw new Error('wrong reply for call ' + i + ': ' + JSON.stringify(reply));
        }
    }

    // Sequential round trips; the program times them from the arrivals of
    // the calls, since the page's clock is coarse.
    async function latency() {
        var start = 0;
        for (var i = 0; i < WARMUP_CALLS + TIMED_CALLS; i++) {
            if (i === WARMUP_CALLS) {
                start = performance.now();
            }
            checkReply(await call(payload(i)), i);
        }
        return { warmup: WARMUP_CALLS, calls: TIMED_CALLS, pageMeanMs: (performance.now() - start) / TIMED_CALLS };
    }

    async function burst() {
        var start = performance.now();
        var calls = [];
        for (var i = 0; i < BURST_CALLS; i++) {
            calls.push(call(payload(i)));
        }
        var replies = await Promise.all(calls);
        var ms = performance.now() - start;
        replies.forEach(checkReply);
        return { calls: replies.length, ms: ms };
    }

    async function fetchBig() {
        var start = performance.now();
        var response = await fetch('big.bin?n=' + fetchCount++, { cache: 'no-store' });
        var reader = response.body.getReader();
        var bytes = 0;
        for (;;) {
            var part = await reader.read();
            if (part.done) {
                break;
            }
            bytes += part.value.byteLength;
        }
        return { status: response.status, bytes: bytes, ms: performance.now() - start };
    }

    var modes = { latency: latency, burst: burst, fetch: fetchBig };

    window.runBench = function (mode) {
        var run = modes[mode];
        var done = run ? run() : Promise.reject(new Error('unknown mode ' + mode));
        done.then(function (result) {
            result.mode = mode;
            report(result);
        }, function (error) {
            report({ mode: mode, error: String(error) });
        });
    };
})();
