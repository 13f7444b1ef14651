'use strict';

// Tests for the media part of js/ambrel.js: the URL mapping onto the host's
// loopback route, and how the runtime applies it to a page's media elements
// (on a small fake DOM; the real web view plays media in the GTK tests).

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const { createRuntime, mediaUrlFor } = require(path.join(__dirname, '..', '..', 'js', 'ambrel.js'));

const ROUTE = 'http://127.0.0.1:4321/0123456789abcdef0123456789abcdef/';

test('URLs inside the web folder map onto the route, everything else stays', () => {
    const app = 'app://localhost/';
    const file = 'file:///opt/my%20app/www/';
    const cases = [
        // [url, wwwBase, expected]
        ['app://localhost/clip.webm', app, ROUTE + 'clip.webm'],
        ['app://localhost/media/a%20b.webm?v=2#t=1,2', app, ROUTE + 'media/a%20b.webm?v=2#t=1,2'],
        ['app://localhost/sound.mp3#t=5', app, ROUTE + 'sound.mp3#t=5'],
        ['file:///opt/my%20app/www/media/clip.webm', file, ROUTE + 'media/clip.webm'],
        ['file:///opt/my%20app/www/media/clip.webm?x', file, ROUTE + 'media/clip.webm?x'],
        ['file:///opt/my%20app/www2/clip.webm', file, null],
        ['file:///opt/my%20app/clip.webm', file, null],
        ['file:///etc/clip.webm', file, null],
        ['app://localhost/', app, null],
        ['app://localhost/?x=1', app, null],
        ['app://localhost/#top', app, null],
        ['app://localhost/_app_file_/home/u/clip.webm', app, null],
        ['app://localhost/_app_file_', app, null],
        ['app://localhost/_app_file_x/clip.webm', app, ROUTE + '_app_file_x/clip.webm'],
        ['app://otherhost/clip.webm', app, null],
        ['https://example.org/clip.webm', app, null],
        ['http://localhost/clip.webm', app, null],
        [ROUTE + 'clip.webm', app, null],
        [ROUTE + 'clip.webm', 'http://127.0.0.1:4321/', null],
        ['data:video/webm;base64,AAAA', app, null],
        ['blob:app://localhost/6f1c2d3e', app, null],
        ['app://localhost/clip.webm', '', null],
    ];
    for (const [url, wwwBase, expected] of cases) {
        assert.equal(mediaUrlFor(url, wwwBase, ROUTE), expected, `${url} under ${wwwBase}`);
    }
    assert.equal(mediaUrlFor('app://localhost/clip.webm', 'app://localhost/', ''), null);
    assert.equal(mediaUrlFor(undefined, 'app://localhost/', ROUTE), null);
});

// Just enough DOM for the runtime: elements with attributes and children, a
// document that finds them, and a MutationObserver the test drives by hand.
function makeDom(baseURI) {
    class Element {
        constructor(name) {
            this.nodeName = name.toUpperCase();
            this.nodeType = 1;
            this.baseURI = baseURI;
            this.attributes = new Map();
            this.children = [];
            this.parentNode = null;
        }
        getAttribute(name) { return this.attributes.has(name) ? this.attributes.get(name) : null; }
        setAttribute(name, value) { this.attributes.set(name, String(value)); }
        appendChild(child) { child.parentNode = this; this.children.push(child); return child; }
        querySelectorAll() {
            const found = [];
            const walk = (node) => node.children.forEach((child) => {
                if (['VIDEO', 'AUDIO', 'SOURCE'].includes(child.nodeName) && child.getAttribute('src') !== null) found.push(child);
                walk(child);
            });
            walk(this);
            return found;
        }
    }
    // As in browsers, src is an accessor on the prototypes, over the attribute.
    class HTMLMediaElement extends Element {
        constructor(name) { super(name); this.networkState = 0; this.error = null; this.loads = 0; }
        get src() { return this.getAttribute('src') || ''; }
        set src(value) { this.setAttribute('src', value); }
        load() { this.loads++; }
    }
    class HTMLSourceElement extends Element {
        constructor() { super('source'); }
        get src() { return this.getAttribute('src') || ''; }
        set src(value) { this.setAttribute('src', value); }
    }
    const observers = [];
    class MutationObserver {
        constructor(callback) { this.callback = callback; observers.push(this); }
        observe(target, options) { this.target = target; this.options = options; }
    }
    const doc = new EventTarget();
    doc.readyState = 'complete';
    doc.nodeType = 9;
    doc.baseURI = baseURI;
    doc.body = new Element('body');
    doc.querySelectorAll = () => doc.body.querySelectorAll();
    const create = (name) => (name === 'source' ? new HTMLSourceElement() : name === 'video' || name === 'audio'
        ? new HTMLMediaElement(name) : new Element(name));
    const win = new EventTarget();
    Object.assign(win, { document: doc, HTMLMediaElement, HTMLSourceElement, MutationObserver, URL });
    return { win, doc, create, observers };
}

function element(create, name, src) {
    const node = create(name);
    if (src !== undefined) node.setAttribute('src', src);
    return node;
}

test('the runtime rewrites media present, inserted, changed and assigned by script', () => {
    const { win, doc, create, observers } = makeDom('app://localhost/pages/index.html');
    win.AMB_MEDIA_URL = ROUTE;
    win.AMB_MEDIA_ROOT = 'app://localhost/';
    const video = doc.body.appendChild(element(create, 'video', 'clip.webm?x#t=1'));
    const audio = doc.body.appendChild(element(create, 'audio'));
    const source = audio.appendChild(element(create, 'source', '/sounds/a.ogg'));
    const remote = doc.body.appendChild(element(create, 'video', 'https://example.org/v.webm'));
    const image = doc.body.appendChild(element(create, 'img', 'picture.png'));
    const ambrel = createRuntime(win);

    assert.equal(ambrel.mediaUrl, ROUTE);
    assert.equal(video.getAttribute('src'), ROUTE + 'pages/clip.webm?x#t=1', 'relative to the page');
    assert.equal(source.getAttribute('src'), ROUTE + 'sounds/a.ogg');
    assert.equal(audio.loads, 0, 'an element still choosing its source is not reloaded');
    assert.equal(remote.getAttribute('src'), 'https://example.org/v.webm');
    assert.equal(image.getAttribute('src'), 'picture.png');

    assert.equal(observers.length, 1);
    const [observer] = observers;
    assert.equal(observer.target, doc);
    assert.deepEqual(observer.options, { childList: true, subtree: true, attributes: true, attributeFilter: ['src'] });

    // Inserted later, with a source inside.
    const late = element(create, 'video');
    const lateSource = late.appendChild(element(create, 'source', '../late.webm'));
    observer.callback([{ type: 'childList', addedNodes: [late] }]);
    assert.equal(lateSource.getAttribute('src'), ROUTE + 'late.webm');

    // A src changed later; a source changed after its element failed reloads it.
    video.setAttribute('src', 'other.webm');
    audio.error = { code: 4 };
    source.setAttribute('src', 'again.ogg');
    observer.callback([{ type: 'attributes', target: video }, { type: 'attributes', target: source }]);
    assert.equal(video.getAttribute('src'), ROUTE + 'pages/other.webm');
    assert.equal(source.getAttribute('src'), ROUTE + 'pages/again.ogg');
    assert.equal(audio.loads, 1);
    // Its own rewrite comes back as a record and changes nothing.
    observer.callback([{ type: 'attributes', target: video }]);
    assert.equal(video.getAttribute('src'), ROUTE + 'pages/other.webm');

    // Assigned by script before insertion.
    const detached = create('video');
    detached.src = 'made.webm';
    assert.equal(detached.getAttribute('src'), ROUTE + 'pages/made.webm');
    assert.equal(detached.src, ROUTE + 'pages/made.webm');
    const detachedSource = create('source');
    detachedSource.src = 'data:audio/ogg;base64,AAAA';
    assert.equal(detachedSource.getAttribute('src'), 'data:audio/ogg;base64,AAAA');
});

test('file mode maps the web folder\'s file URLs', () => {
    const { win, doc, create } = makeDom('file:///opt/app/www/index.html');
    win.AMB_MEDIA_URL = ROUTE;
    win.AMB_MEDIA_ROOT = 'file:///opt/app/www/';
    const inside = doc.body.appendChild(element(create, 'video', 'media/clip.webm'));
    const outside = doc.body.appendChild(element(create, 'video', '../clip.webm'));
    createRuntime(win);
    assert.equal(inside.getAttribute('src'), ROUTE + 'media/clip.webm');
    assert.equal(outside.getAttribute('src'), '../clip.webm');
});

test('without the route nothing is rewritten or wrapped', () => {
    const { win, doc, create, observers } = makeDom('app://localhost/index.html');
    const setter = Object.getOwnPropertyDescriptor(win.HTMLMediaElement.prototype, 'src').set;
    const video = doc.body.appendChild(element(create, 'video', 'clip.webm'));
    const ambrel = createRuntime(win);
    assert.equal(ambrel.mediaUrl, null);
    assert.equal(video.getAttribute('src'), 'clip.webm');
    assert.equal(observers.length, 0);
    assert.equal(Object.getOwnPropertyDescriptor(win.HTMLMediaElement.prototype, 'src').set, setter);
});
