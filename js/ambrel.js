/*
 * ambrel.js: the page's end of the Ambrel bridge.
 *
 * Load it before any script that talks to native code. It installs one
 * global, `ambrel`:
 *
 *   ambrel.define(id, factory)      register a module; factory(require, exports, module)
 *                                   runs once, on first require; a returned value
 *                                   replaces module.exports
 *   ambrel.require(id)              the module's exports; throws for an unknown id
 *   ambrel.require('ambrel/exec')   exec(success, fail, service, action, args): one call
 *                                   to a native plugin action (callback style), plus
 *                                   exec.promise and the host's entry points
 *                                   nativeCallback, nativeEvalAndFetch, nativeFetchMessages
 *   ambrel.exec(service, action, args)
 *                                   the same call as a Promise (same function as exec.promise)
 *   ambrel.fireDocumentEvent(name, data, noDetach)
 *   ambrel.fireWindowEvent(name, data)
 *                                   dispatch an Event carrying the data's own properties
 *   ambrel.plugins.Keyboard.isVisible   kept up to date by the host
 *   ambrel.platformId ('linux'), ambrel.version, ambrel.pathPrefix (folder this script
 *   was loaded from), ambrel.assetsUrl, ambrel.serverUrl, ambrel.mediaUrl (what the
 *   host set, or null)
 *
 * Media from the web folder:
 *   The web view's media player reads only http(s) and file URLs, not the app scheme,
 *   so the host serves the web folder to it again over a loopback route
 *   ('http://127.0.0.1:PORT/<random>/', reachable by this machine only and by nobody
 *   who has not been told the random part). It sets window.AMB_MEDIA_URL to that route
 *   and window.AMB_MEDIA_ROOT to the web folder as the page addresses it (the app
 *   scheme's origin, or the folder's file URL in file mode) before any page script runs.
 *   When both are set, the src of every <video>, <audio> and <source> element whose
 *   URL lies inside the web folder is rewritten to the same path under the route,
 *   query and fragment kept: for elements in the document when this script runs,
 *   elements inserted later, src attributes changed later, and the src property set
 *   on media and source elements before they are inserted (those setters are wrapped;
 *   their getters then answer the route's URL). A <source> rewritten after its element
 *   gave up makes the element load again. Every other URL (other origins, data:,
 *   blob:, "/_app_file_" addresses) and every other element is left alone; a media
 *   element given its src with setAttribute is rewritten only once it is in the
 *   document. The route's responses carry no CORS fields, so such media counts as
 *   cross-origin to canvas and Web Audio.
 *
 * Replies, and the choices behind them:
 *   - Status 1 calls success, status 0 calls nothing, every other status calls fail.
 *     The callback stays registered only while the host says keepCallback.
 *   - A binary reply arrives as an ArrayBuffer. A multipart reply is spread over the
 *     callback's arguments, success(part0, part1, ...), so each part keeps its own
 *     type; the Promise form cannot carry several values and resolves with the
 *     array of parts instead.
 *   - The Promise form rejects with the host's message exactly as sent (a string or
 *     an object such as {code: 3}), not an Error, so callers see what the plugin said.
 *     It settles on the first reply; a status 0 reply that drops the callback leaves
 *     it pending, as it is meant for actions that answer once.
 *   - Callback ids are the service name (stripped to [A-Za-z0-9._-]) followed by a
 *     counter that starts at a random value, so a late reply addressed to a
 *     previous page is unlikely to reach a callback of this one.
 *   - Calls are posted at once. Only when the message handler is not there yet are
 *     they queued; the queue is flushed, in order, by the next call that finds the
 *     handler, when deviceready fires, or by the host fetching it.
 *   - fireDocumentEvent dispatches on a later task unless noDetach is set, so a
 *     listener that blocks (an alert, say) cannot stall the host's script
 *     evaluation; the host sets noDetach for 'pause', whose listeners must run
 *     before the app is put to sleep. A noDetach event first dispatches the
 *     detached events still waiting, so order is kept. fireWindowEvent
 *     dispatches at once.
 *   - 'deviceready' fires once; a listener added after that is still called, on
 *     a later task, with the same event.
 *
 * In node (tests) nothing is installed: the file exports createRuntime(globalObject),
 * which installs a fresh runtime into the given object and returns its `ambrel`.
 */
(function () {
    'use strict';

    var VERSION = '0.1.0';
    var PLATFORM_ID = 'linux';
    var MAX_CALLBACK_ID_LENGTH = 100;

    var STATUS_NO_RESULT = 0;
    var STATUS_OK = 1;

    // The folder this script was loaded from, ending in '/', or '' when unknown.
    // It must be read while the script is being evaluated: currentScript is
    // null afterwards.
    function findAmbrelPath(doc) {
        if (doc === undefined) {
            doc = typeof document !== 'undefined' ? document : null;
        }
        var script = doc && doc.currentScript;
        var src = script && script.src;
        if (typeof src !== 'string' || src === '') {
            return '';
        }
        src = src.split('#')[0].split('?')[0];
        return src.slice(0, src.lastIndexOf('/') + 1);
    }

    // A host engine that injects this script itself replaces the next line,
    // text for text, with a fixed folder. Keep it exactly as it is.
    var pathPrefix = findAmbrelPath();

    // ---- Base64 (standard alphabet, with padding) ---------------------------

    var B64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
    var B64_INDEX = (function () {
        var index = {};
        for (var i = 0; i < B64.length; i++) {
            index[B64.charAt(i)] = i;
        }
        return index;
    })();

    function bytesToBase64(bytes) {
        var out = [];
        var i = 0;
        for (; i + 2 < bytes.length; i += 3) {
            var n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
            out.push(B64[n >> 18], B64[(n >> 12) & 63], B64[(n >> 6) & 63], B64[n & 63]);
        }
        var rest = bytes.length - i;
        if (rest === 1) {
            var a = bytes[i] << 16;
            out.push(B64[a >> 18], B64[(a >> 12) & 63], '==');
        } else if (rest === 2) {
            var b = (bytes[i] << 16) | (bytes[i + 1] << 8);
            out.push(B64[b >> 18], B64[(b >> 12) & 63], B64[(b >> 6) & 63], '=');
        }
        return out.join('');
    }

    function base64ToArrayBuffer(text) {
        var body = text.replace(/=+$/, '');
        if (body.length % 4 === 1 || text.length - body.length > 2) {
            throw new Error('ambrel: malformed Base64 in reply');
        }
        var bytes = new Uint8Array(Math.floor(body.length * 3 / 4));
        var bits = 0;
        var bitCount = 0;
        var k = 0;
        for (var i = 0; i < body.length; i++) {
            var v = B64_INDEX[body.charAt(i)];
            if (v === undefined) {
                throw new Error('ambrel: malformed Base64 in reply');
            }
            bits = ((bits << 6) | v) & 0xffffff;
            bitCount += 6;
            if (bitCount >= 8) {
                bitCount -= 8;
                bytes[k++] = (bits >> bitCount) & 0xff;
            }
        }
        return bytes.buffer;
    }

    // ---- Wire records ---------------------------------------------------------

    function isBinary(value) {
        return value instanceof ArrayBuffer || ArrayBuffer.isView(value);
    }

    function binaryRecord(value) {
        var bytes = value instanceof ArrayBuffer
            ? new Uint8Array(value)
            : new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
        return { AMBType: 'ArrayBuffer', data: bytesToBase64(bytes) };
    }

    function isRecord(value, type) {
        return value !== null && typeof value === 'object' && value.AMBType === type;
    }

    function decodePart(value) {
        if (isRecord(value, 'ArrayBuffer') && typeof value.data === 'string') {
            return base64ToArrayBuffer(value.data);
        }
        return value;
    }

    // A reply message as the list of values the callback receives.
    function decodeReply(message) {
        if (isRecord(message, 'MultiPart') && Array.isArray(message.messages)) {
            return { parts: message.messages.map(decodePart), multipart: true };
        }
        return { parts: [decodePart(message)], multipart: false };
    }

    // ---- Media from the web folder -----------------------------------------------

    // The URL under mediaBase for a media URL inside the web folder, or null
    // when it is not inside (other origins, data:, blob:, the loopback route
    // itself) or names the folder rather than a file. Both bases end in '/';
    // the path below the folder, the query and the fragment are kept as they
    // are written. The app scheme's "/_app_file_" addresses name files
    // outside the folder and stay as they are.
    function mediaUrlFor(url, wwwBase, mediaBase) {
        if (typeof url !== 'string' || typeof wwwBase !== 'string' || typeof mediaBase !== 'string'
            || wwwBase === '' || mediaBase === '' || url.slice(0, wwwBase.length) !== wwwBase
            || url.slice(0, mediaBase.length) === mediaBase) {
            return null;
        }
        var rest = url.slice(wwwBase.length);
        var first = rest.charAt(0);
        if (rest === '' || first === '?' || first === '#' || /^_app_file_(?:[/?#]|$)/.test(rest)) {
            return null;
        }
        return mediaBase + rest;
    }

    // Points the page's media at the host's loopback route (see the header).
    function installMediaRoute(g, doc) {
        var mediaBase = g.AMB_MEDIA_URL;
        var wwwBase = g.AMB_MEDIA_ROOT;
        var URLCtor = g.URL || (typeof URL !== 'undefined' ? URL : null);
        if (typeof mediaBase !== 'string' || typeof wwwBase !== 'string' || !doc || !URLCtor) {
            return;
        }
        try {
            // The page's own spelling of the folder, as element URLs are resolved.
            wwwBase = new URLCtor(wwwBase).href;
        } catch (e) {
            return;
        }

        function mapped(value, node) {
            var base = (node && node.baseURI) || doc.baseURI;
            try {
                return mediaUrlFor(new URLCtor(String(value), base).href, wwwBase, mediaBase);
            } catch (e) {
                return null;
            }
        }

        function isMediaTag(node, names) {
            return node && node.nodeType === 1 && names.indexOf(String(node.nodeName).toUpperCase()) >= 0;
        }

        function rewrite(node) {
            if (!isMediaTag(node, ['VIDEO', 'AUDIO', 'SOURCE'])) {
                return;
            }
            var target = node.getAttribute('src') === null ? null : mapped(node.getAttribute('src'), node);
            if (!target) {
                return;
            }
            node.setAttribute('src', target);
            // A source changed after its element gave up is not looked at again
            // until the element reloads; a src attribute reloads by itself.
            var media = node.parentNode;
            if (isMediaTag(node, ['SOURCE']) && isMediaTag(media, ['VIDEO', 'AUDIO'])
                && (media.error || media.networkState === 3) && typeof media.load === 'function') {
                media.load();
            }
        }

        function rewriteTree(node) {
            rewrite(node);
            if (node && typeof node.querySelectorAll === 'function') {
                Array.prototype.forEach.call(node.querySelectorAll('video[src], audio[src], source[src]'), rewrite);
            }
        }

        // Elements made by script and given a src before they are inserted.
        [g.HTMLMediaElement, g.HTMLSourceElement].forEach(function (Ctor) {
            var proto = Ctor && Ctor.prototype;
            var property = proto && Object.getOwnPropertyDescriptor(proto, 'src');
            if (!property || !property.configurable || typeof property.set !== 'function') {
                return;
            }
            Object.defineProperty(proto, 'src', {
                configurable: true,
                enumerable: property.enumerable,
                get: property.get,
                set: function (value) {
                    property.set.call(this, mapped(value, this) || value);
                }
            });
        });

        if (typeof g.MutationObserver === 'function') {
            new g.MutationObserver(function (records) {
                records.forEach(function (record) {
                    if (record.type === 'attributes') {
                        rewrite(record.target);
                    } else {
                        Array.prototype.forEach.call(record.addedNodes || [], rewriteTree);
                    }
                });
            }).observe(doc, { childList: true, subtree: true, attributes: true, attributeFilter: ['src'] });
        }
        rewriteTree(doc);
    }

    // ---- The runtime ------------------------------------------------------------

    function createRuntime(g) {
        var doc = g.document || null;
        var con = g.console || (typeof console !== 'undefined' ? console : null);
        var EventCtor = g.Event || (typeof Event !== 'undefined' ? Event : null);

        function later(fn) {
            if (typeof g.setTimeout === 'function') {
                g.setTimeout(fn, 0);
            } else {
                setTimeout(fn, 0);
            }
        }

        function report(kind, text, error) {
            if (con && typeof con[kind] === 'function') {
                con[kind](text, error);
            }
        }

        // -- module registry --

        var factories = Object.create(null);
        var modules = Object.create(null);

        function define(id, factory) {
            if (typeof id !== 'string' || typeof factory !== 'function') {
                throw new TypeError('ambrel.define(id, factory) needs a string and a function');
            }
            if (id in factories) {
                throw new Error('ambrel: module "' + id + '" is already defined');
            }
            factories[id] = factory;
        }

        function require(id) {
            if (id in modules) {
                return modules[id].exports;
            }
            if (!(id in factories)) {
                throw new Error('ambrel: module "' + id + '" is not defined');
            }
            var module = { id: id, exports: {} };
            modules[id] = module;
            try {
                var result = factories[id](require, module.exports, module);
                if (result !== undefined) {
                    module.exports = result;
                }
            } catch (e) {
                delete modules[id];
                throw e;
            }
            return module.exports;
        }

        // -- exec --

        var callbacks = Object.create(null);
        var pending = [];   // command arrays waiting for the message handler
        var nextCallbackNumber = Math.floor(Math.random() * 1e9);

        function messageHandler() {
            var handlers = g.webkit && g.webkit.messageHandlers;
            var handler = handlers && handlers.ambrel;
            return handler && typeof handler.postMessage === 'function' ? handler : null;
        }

        function makeCallbackId(service) {
            var number = String(nextCallbackNumber++);
            var name = service.replace(/[^A-Za-z0-9._-]/g, '');
            return name.slice(0, MAX_CALLBACK_ID_LENGTH - number.length) + number;
        }

        function flushPending(handler) {
            while (pending.length > 0) {
                var command = pending.shift();
                try {
                    handler.postMessage(command);
                } catch (e) {
                    report('error', 'ambrel: could not post queued call ' + command[1] + '.' + command[2] + ':', e);
                }
            }
        }

        function checkCallback(fn, name) {
            if (fn !== undefined && fn !== null && typeof fn !== 'function') {
                throw new TypeError('ambrel exec: ' + name + ' must be a function');
            }
            return typeof fn === 'function' ? fn : null;
        }

        function send(success, fail, service, action, args, spread) {
            success = checkCallback(success, 'success');
            fail = checkCallback(fail, 'fail');
            if (typeof service !== 'string' || typeof action !== 'string') {
                throw new TypeError('ambrel exec: service and action must be strings');
            }
            if (args === undefined || args === null) {
                args = [];
            } else if (!Array.isArray(args)) {
                throw new TypeError('ambrel exec: args must be an array');
            }

            var callbackId = 'INVALID';
            if (success || fail) {
                callbackId = makeCallbackId(service);
                callbacks[callbackId] = { success: success, fail: fail, spread: spread };
            }
            var command = [callbackId, service, action, args.map(function (arg) {
                return isBinary(arg) ? binaryRecord(arg) : arg;
            })];

            var handler = messageHandler();
            if (!handler) {
                pending.push(command);
                return;
            }
            flushPending(handler);
            try {
                handler.postMessage(command);
            } catch (e) {
                delete callbacks[callbackId];
                throw e;
            }
        }

        function exec(success, fail, service, action, args) {
            send(success, fail, service, action, args, true);
        }

        function execPromise(service, action, args) {
            return new Promise(function (resolve, reject) {
                send(resolve, reject, service, action, args, false);
            });
        }

        function invoke(callbackId, fn, reply, spread) {
            try {
                if (spread) {
                    fn.apply(null, reply.parts);
                } else {
                    fn(reply.multipart ? reply.parts : reply.parts[0]);
                }
            } catch (e) {
                report('error', 'ambrel: error in callback ' + callbackId + ':', e);
            }
        }

        // Called by the host with each reply. The last argument is always 1
        // and carries nothing we use.
        function nativeCallback(callbackId, status, message, keepCallback, debug) {
            var entry = callbacks[callbackId];
            if (!entry) {
                return;
            }
            if (!keepCallback) {
                delete callbacks[callbackId];
            }
            if (status === STATUS_NO_RESULT) {
                return;
            }
            var fn = status === STATUS_OK ? entry.success : entry.fail;
            if (!fn) {
                return;
            }
            var reply;
            try {
                reply = decodeReply(message);
            } catch (e) {
                report('error', 'ambrel: unreadable reply for ' + callbackId + ':', e);
                return;
            }
            invoke(callbackId, fn, reply, entry.spread);
        }

        function nativeFetchMessages() {
            if (pending.length === 0) {
                return null;
            }
            var text = JSON.stringify(pending);
            pending = [];
            return text;
        }

        function nativeEvalAndFetch(fn) {
            try {
                fn();
            } catch (e) {
                report('log', 'ambrel: exception in script from host:', e);
            }
            return nativeFetchMessages();
        }

        exec.promise = execPromise;
        exec.nativeCallback = nativeCallback;
        exec.nativeFetchMessages = nativeFetchMessages;
        exec.nativeEvalAndFetch = nativeEvalAndFetch;
        define('ambrel/exec', function () { return exec; });

        // -- events --

        function makeEvent(name, data) {
            var event = new EventCtor(name);
            if (data !== null && typeof data === 'object') {
                Object.keys(data).forEach(function (key) {
                    // The event's own members (type, target...) are not ours to overwrite.
                    if (!(key in event)) {
                        event[key] = data[key];
                    }
                });
            }
            return event;
        }

        function fireDocumentEvent(name, data, noDetach) {
            if (!doc || !EventCtor) {
                return;
            }
            var event = makeEvent(name, data);
            if (noDetach) {
                // Events fired before this one still come first: going to
                // the background the page sees 'resign', then 'pause'.
                while (detachedEvents.length) {
                    dispatchNextDetached();
                }
                doc.dispatchEvent(event);
            } else {
                detachedEvents.push(event);
                later(dispatchNextDetached);
            }
        }

        // Detached document events not dispatched yet, oldest first.
        var detachedEvents = [];

        function dispatchNextDetached() {
            var event = detachedEvents.shift();
            if (event) {
                doc.dispatchEvent(event);
            }
        }

        function fireWindowEvent(name, data) {
            if (typeof g.dispatchEvent !== 'function' || !EventCtor) {
                return;
            }
            g.dispatchEvent(makeEvent(name, data));
        }

        var readyEvent = null;

        function callLate(listener, event) {
            try {
                if (typeof listener === 'function') {
                    listener.call(doc, event);
                } else if (listener && typeof listener.handleEvent === 'function') {
                    listener.handleEvent(event);
                }
            } catch (e) {
                report('error', 'ambrel: error in deviceready listener:', e);
            }
        }

        function fireDeviceReady() {
            if (readyEvent) {
                return;
            }
            var handler = messageHandler();
            if (handler) {
                flushPending(handler);
            }
            readyEvent = new EventCtor('deviceready');
            doc.dispatchEvent(readyEvent);
        }

        if (doc && EventCtor && typeof doc.addEventListener === 'function') {
            var addEventListener = doc.addEventListener;
            // Pages and the host add 'deviceready' listeners whenever they get
            // round to it; one added after the event still hears it.
            doc.addEventListener = function (type, listener, options) {
                if (type === 'deviceready' && readyEvent) {
                    var event = readyEvent;
                    later(function () { callLate(listener, event); });
                    return;
                }
                return addEventListener.call(this, type, listener, options);
            };
            if (doc.readyState === 'loading') {
                addEventListener.call(doc, 'DOMContentLoaded', fireDeviceReady, { once: true });
            } else {
                later(fireDeviceReady);
            }
        }

        function hostString(name) {
            var value = g[name];
            return typeof value === 'string' ? value : null;
        }

        installMediaRoute(g, doc);

        var ambrel = {
            version: VERSION,
            platformId: PLATFORM_ID,
            pathPrefix: pathPrefix,
            get assetsUrl() { return hostString('AMB_ASSETS_URL'); },
            get serverUrl() { return hostString('WEBVIEW_SERVER_URL'); },
            get mediaUrl() { return hostString('AMB_MEDIA_URL'); },
            define: define,
            require: require,
            exec: execPromise,
            fireDocumentEvent: fireDocumentEvent,
            fireWindowEvent: fireWindowEvent,
            plugins: {
                Keyboard: { isVisible: false }
            }
        };
        g.ambrel = ambrel;
        return ambrel;
    }

    if (typeof window !== 'undefined' && window.document) {
        if (window.ambrel) {
            // Loaded twice (injected by the host and included by the page):
            // a second runtime would orphan the first one's callbacks.
            if (window.console) {
                window.console.warn('ambrel.js is loaded twice; keeping the first copy');
            }
        } else {
            createRuntime(window);
        }
    }
    if (typeof module === 'object' && module && module.exports) {
        module.exports = { createRuntime: createRuntime, findAmbrelPath: findAmbrelPath, mediaUrlFor: mediaUrlFor };
    }
})();
