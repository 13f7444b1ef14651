// The sample app: once the native side is ready, ask the File plugin for the
// app's folders and the free disk space, show them, and log them.
(function () {
    'use strict';

    function log(level, message) {
        // The Logger answers nothing, so the callback form with no callbacks.
        ambrel.require('ambrel/exec')(null, null, 'Logger', 'logLevel', [level, message]);
    }

    function showEvent(text) {
        var item = document.createElement('li');
        item.textContent = new Date().toLocaleTimeString() + ' ' + text;
        document.getElementById('events').appendChild(item);
    }

    function formatBytes(bytes) {
        var units = ['bytes', 'KB', 'MB', 'GB', 'TB'];
        var value = bytes;
        var unit = 0;
        while (value >= 1024 && unit < units.length - 1) {
            value /= 1024;
            unit += 1;
        }
        return value.toFixed(unit ? 1 : 0) + ' ' + units[unit];
    }

    async function start() {
        var status = document.getElementById('status');
        try {
            var File = ambrel.plugins.File;
            var paths = await File.requestAllPaths();
            var free = await File.getFreeDiskSpace();
            document.getElementById('free-space').textContent = formatBytes(free);
            document.getElementById('documents').textContent = paths.documentsDirectory;
            document.getElementById('bundle').textContent = paths.applicationDirectory;
            document.getElementById('facts').hidden = false;
            status.textContent = 'Native side ready on ' + ambrel.platformId + '.';
            status.className = 'ready';
            log('LOG', 'Hello: ' + formatBytes(free) + ' free; documents in ' + paths.documentsDirectory);
        } catch (error) {
            status.textContent = 'The File plugin failed: ' + JSON.stringify(error);
            status.className = 'failed';
            log('ERROR', 'Hello: the File plugin failed: ' + JSON.stringify(error));
        }
    }

    ['pause', 'resume', 'resign', 'active'].forEach(function (name) {
        document.addEventListener(name, function () {
            showEvent(name);
            log('LOG', 'Hello: ' + name);
        });
    });

    // Called by the host with a URL the app was asked to open
    // (ambrel run ... --open-url ambrel-hello://...).
    window.handleOpenURL = function (url) {
        showEvent('opened ' + url);
        log('LOG', 'Hello: opened ' + url);
    };

    document.addEventListener('deviceready', start);
}());
