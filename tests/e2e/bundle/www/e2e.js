// Test pages report through the Logger plugin: one line "E2E {json}" per
// event, which the harness reads from the program's log.
(function () {
    'use strict';

    function report(event, data) {
        var payload = Object.assign({ event: event }, data || {});
        return ambrel.exec('Logger', 'logLevel', ['LOG', 'E2E ' + JSON.stringify(payload)]);
    }

    function describe(error) {
        if (error instanceof Error)
            return error.message;
        return typeof error === 'string' ? error : JSON.stringify(error);
    }

    // Runs the cases in order; each reports {event: name, ok, value|error}.
    async function run(cases) {
        for (var i = 0; i < cases.length; ++i) {
            var name = cases[i][0];
            try {
                var value = await cases[i][1]();
                report(name, { ok: true, value: value === undefined ? null : value });
            } catch (error) {
                report(name, { ok: false, error: describe(error) });
            }
        }
        report('done');
    }

    function withTimeout(promise, ms, what) {
        return Promise.race([promise, new Promise(function (_, reject) {
            setTimeout(function () { reject(new Error('timed out: ' + what)); }, ms);
        })]);
    }

    window.e2e = { report: report, run: run, withTimeout: withTimeout };
})();
