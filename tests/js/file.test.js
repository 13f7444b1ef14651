'use strict';

// Tests for the File plugin's page module js/plugins/file.js, run with
// `node --test tests/js/`. The module runs on a fresh ambrel.js runtime in a
// fake window; a fake host answers each posted call the way the plugin would.

const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');

const { createRuntime } = require(path.join(__dirname, '..', '..', 'js', 'ambrel.js'));
const { install } = require(path.join(__dirname, '..', '..', 'js', 'plugins', 'file.js'));

const b64 = (bytes) => Buffer.from(bytes).toString('base64');

// A page whose host answers calls with `answer(action, args)`: a value to
// succeed with, or { fail: message } to fail with.
function makePage(answer) {
    const calls = [];
    const win = new EventTarget();
    win.document = new EventTarget();
    win.document.readyState = 'complete';
    win.console = { log() {}, warn() {}, error() {} };
    const ambrel = createRuntime(win);
    const exec = ambrel.require('ambrel/exec');
    win.webkit = {
        messageHandlers: {
            ambrel: {
                postMessage([callbackId, service, action, args]) {
                    calls.push({ service, action, args });
                    const reply = answer(action, args);
                    queueMicrotask(() => {
                        if (reply && Object.prototype.hasOwnProperty.call(reply, 'fail')) {
                            exec.nativeCallback(callbackId, 6, reply.fail, 0, 1);
                        } else {
                            exec.nativeCallback(callbackId, 1, reply === undefined ? null : reply, 0, 1);
                        }
                    });
                },
            },
        },
    };
    const File = install(ambrel);
    return { File, calls, ambrel };
}

const entryRecord = (fullPath, isDirectory, filesystemName = 'persistent') => ({
    isFile: !isDirectory,
    isDirectory,
    fullPath: isDirectory && !fullPath.endsWith('/') ? fullPath + '/' : fullPath,
    name: fullPath.replace(/\/$/, '').split('/').pop(),
    filesystemName,
    nativeURL: 'file:///docs' + fullPath,
});

test('the module is defined and installed once', () => {
    const { File, ambrel } = makePage(() => null);
    assert.equal(ambrel.plugins.File, File);
    assert.equal(ambrel.require('ambrel/plugins/file'), File);
    assert.equal(File.FileError.NOT_FOUND_ERR, 1);
    assert.equal(File.FileError.PATH_EXISTS_ERR, 12);
});

test('every action posts its arguments with the defaults filled in', async () => {
    const { File, calls } = makePage(() => null);
    const u = 'ambfile://localhost/persistent/a.txt';
    const cases = [
        [() => File.requestFileSystem(1), 'requestFileSystem', [1, 0]],
        [() => File.requestAllFileSystems(), 'requestAllFileSystems', []],
        [() => File.requestAllPaths(), 'requestAllPaths', []],
        [() => File.resolveLocalFileSystemURI(u), 'resolveLocalFileSystemURI', [u]],
        [() => File.getLocalFilesystemPath(u), '_getLocalFilesystemPath', [u]],
        [() => File.getFreeDiskSpace(), 'getFreeDiskSpace', []],
        [() => File.getFile(u, 'b', { create: true }), 'getFile', [u, 'b', { create: true }]],
        [() => File.getDirectory(u, 'd'), 'getDirectory', [u, 'd', null]],
        [() => File.getParent(u), 'getParent', [u]],
        [() => File.setMetadata(u, { 'com.apple.MobileBackup': 1 }), 'setMetadata', [u, { 'com.apple.MobileBackup': 1 }]],
        [() => File.remove(u), 'remove', [u]],
        [() => File.removeRecursively(u), 'removeRecursively', [u]],
        [() => File.copyTo(u, 'ambfile://localhost/temporary/'), 'copyTo', [u, 'ambfile://localhost/temporary/']],
        [() => File.moveTo(u, 'ambfile://localhost/temporary/', 'b.txt'), 'moveTo', [u, 'ambfile://localhost/temporary/', 'b.txt']],
        [() => File.getFileMetadata(u), 'getFileMetadata', [u]],
        [() => File.readEntries(u), 'readEntries', [u]],
        [() => File.readAsText(u), 'readAsText', [u, 'UTF-8', 0, -1]],
        [() => File.readAsDataURL(u, 2), 'readAsDataURL', [u, 2, -1]],
        [() => File.readAsArrayBuffer(u, 1, 5), 'readAsArrayBuffer', [u, 1, 5]],
        [() => File.readAsBinaryString(u), 'readAsBinaryString', [u, 0, -1]],
        [() => File.truncate(u, 3), 'truncate', [u, 3]],
        [() => File.write(u, 'abc'), 'write', [u, 'abc', 0]],
        [() => File.testFileExists('/docs/a.txt'), 'testFileExists', ['/docs/a.txt']],
        [() => File.testDirectoryExists('/docs'), 'testDirectoryExists', ['/docs']],
    ];
    for (const [run, action, args] of cases) {
        await run().catch(() => {});
        const call = calls.at(-1);
        assert.equal(call.service, 'File', action);
        assert.equal(call.action, action);
        assert.deepEqual(call.args, args, action);
    }
});

test('file error codes reject as FileError, other failures as sent', async () => {
    const { File } = makePage((action) =>
        action === '_getLocalFilesystemPath' ? { fail: 'Cannot resolve URL to a file' } : { fail: 1 });
    await assert.rejects(File.readAsText('ambfile://localhost/persistent/missing'), (error) => {
        assert.ok(error instanceof File.FileError);
        assert.ok(error instanceof Error);
        assert.equal(error.code, 1);
        assert.equal(error.message, 'NOT_FOUND_ERR');
        return true;
    });
    await assert.rejects(File.getLocalFilesystemPath('https://x/'), (error) => error === 'Cannot resolve URL to a file');
});

test('binary data is written as an ArrayBuffer record and read back as an ArrayBuffer', async () => {
    const bytes = [0, 1, 254, 255];
    const { File, calls } = makePage((action) =>
        action === 'readAsArrayBuffer' ? { AMBType: 'ArrayBuffer', data: b64(bytes) } : 4);
    assert.equal(await File.write('ambfile://localhost/persistent/b.bin', new Uint8Array(bytes), 2), 4);
    assert.deepEqual(calls[0].args[1], { AMBType: 'ArrayBuffer', data: b64(bytes) });
    assert.equal(calls[0].args[2], 2);
    await File.write('ambfile://localhost/persistent/c.bin', new Blob([new Uint8Array(bytes)]));
    assert.deepEqual(calls[1].args[1], { AMBType: 'ArrayBuffer', data: b64(bytes) }, 'a Blob is sent as its bytes');
    const buffer = await File.readAsArrayBuffer('ambfile://localhost/persistent/b.bin');
    assert.ok(buffer instanceof ArrayBuffer);
    assert.deepEqual([...new Uint8Array(buffer)], bytes);
});

test('entries are resolved, walked and escaped into URLs', async () => {
    const { File, calls } = makePage((action, args) => {
        switch (action) {
        case 'requestFileSystem': return { name: 'persistent', root: entryRecord('/', true) };
        case 'getDirectory': return entryRecord('/' + args[1], true);
        case 'getFile': return entryRecord('/sub dir/' + args[1], false);
        case 'readEntries': return [entryRecord('/sub dir/x', false), entryRecord('/sub dir/y', true)];
        case 'getParent': return entryRecord('/sub dir', true);
        case 'resolveLocalFileSystemURI': return entryRecord('/a#1.txt', false);
        case 'copyTo': return entryRecord('/copy.txt', false);
        default: return null;
        }
    });
    const fileSystem = await File.requestFileSystem(File.PERSISTENT);
    assert.equal(fileSystem.name, 'persistent');
    assert.ok(fileSystem.root instanceof File.DirectoryEntry);
    assert.equal(fileSystem.root.toURL(), 'ambfile://localhost/persistent/');

    const directory = await fileSystem.root.getDirectory('sub dir', { create: true });
    assert.deepEqual(calls.at(-1).args, ['ambfile://localhost/persistent/', 'sub dir', { create: true }]);
    const file = await directory.getFile('ü.txt');
    assert.deepEqual(calls.at(-1).args, ['ambfile://localhost/persistent/sub%20dir/', 'ü.txt', null]);
    assert.ok(file instanceof File.FileEntry);
    assert.equal(file.toURL(), 'ambfile://localhost/persistent/sub%20dir/%C3%BC.txt');

    const members = await directory.readEntries();
    assert.deepEqual(members.map((entry) => [entry.name, entry.isDirectory]), [['x', false], ['y', true]]);
    assert.ok(members[1] instanceof File.DirectoryEntry);
    assert.equal((await file.getParent()).fullPath, '/sub dir/');

    const hashed = await File.resolveLocalFileSystemURL('ambfile://localhost/persistent/a%231.txt');
    assert.equal(hashed.toURL(), 'ambfile://localhost/persistent/a%231.txt', 'a "#" in a name is escaped');

    await file.copyTo(fileSystem.root);
    assert.deepEqual(calls.at(-1).args, [file.toURL(), 'ambfile://localhost/persistent/'], 'no name: the entry keeps its own');
    const copy = await file.copyTo(fileSystem.root, 'copy.txt');
    assert.equal(copy.fullPath, '/copy.txt');
});

test('file() reads its range in each form and slices like a Blob', async () => {
    const { File, calls } = makePage((action) => {
        switch (action) {
        case 'getFileMetadata': return { name: 'a.txt', type: 'text/plain', size: 10, lastModifiedDate: 5, fullPath: '/a.txt' };
        case 'readAsText': return 'text';
        default: return null;
        }
    });
    const entry = new File.FileEntry(entryRecord('/a.txt', false));
    const contents = await entry.file();
    assert.deepEqual([contents.name, contents.type, contents.size, contents.lastModifiedDate], ['a.txt', 'text/plain', 10, 5]);
    assert.equal(await contents.text(), 'text');
    assert.deepEqual(calls.at(-1).args, ['ambfile://localhost/persistent/a.txt', 'UTF-8', 0, 10]);

    const cases = [
        [[2, 5], [2, 5]],
        [[-3], [7, 10]],
        [[4, -4], [4, 6]],
        [[8, 2], [8, 8]],
        [[-20, 20], [0, 10]],
    ];
    for (const [sliceArgs, [start, end]] of cases) {
        const slice = contents.slice(...sliceArgs);
        assert.equal(slice.size, end - start, JSON.stringify(sliceArgs));
        await slice.arrayBuffer();
        assert.deepEqual(calls.at(-1).args.slice(1), [start, end], JSON.stringify(sliceArgs));
    }
    await contents.slice(2, 6).slice(1, 2).binaryString();
    assert.deepEqual(calls.at(-1).args.slice(1), [3, 4], 'a slice of a slice');
    await contents.dataURL();
    assert.equal(calls.at(-1).action, 'readAsDataURL');
});

test('the writer writes from its position and follows the length', async () => {
    const { File, calls } = makePage((action, args) => {
        switch (action) {
        case 'getFileMetadata': return { size: 10 };
        case 'write': return typeof args[1] === 'string' ? Buffer.byteLength(args[1]) : 0;
        case 'truncate': return args[1];
        default: return null;
        }
    });
    const writer = await new File.FileEntry(entryRecord('/a.txt', false)).createWriter();
    assert.deepEqual([writer.position, writer.length], [0, 10]);
    writer.seek(-2);
    assert.equal(writer.position, 8);
    assert.equal(await writer.write('héllo'), 6);
    assert.deepEqual(calls.at(-1).args, ['ambfile://localhost/persistent/a.txt', 'héllo', 8]);
    assert.deepEqual([writer.position, writer.length], [14, 14], 'the data replaced everything after the position');
    writer.seek(100);
    assert.equal(writer.position, 14);
    assert.equal(await writer.truncate(3), 3);
    assert.deepEqual([writer.position, writer.length], [3, 3]);
});

test('existence tests answer booleans and free space a number', async () => {
    const { File } = makePage((action) => (action === 'getFreeDiskSpace' ? '12345' : action === 'testFileExists' ? 1 : 0));
    assert.equal(await File.testFileExists('/a'), true);
    assert.equal(await File.testDirectoryExists('/a'), false);
    assert.equal(await File.getFreeDiskSpace(), 12345);
});
