/*
 * js/plugins/file.js: the page's side of the File plugin. Load it after
 * ambrel.js. It defines the module 'ambrel/plugins/file' and puts it at
 * ambrel.plugins.File:
 *
 *   const File = ambrel.plugins.File;
 *   const root = (await File.requestFileSystem(File.PERSISTENT, 0)).root;
 *   const entry = await root.getFile('notes.txt', { create: true });
 *   await (await entry.createWriter()).write('hello');
 *   const text = await (await entry.file()).text();
 *   const same = await File.resolveLocalFileSystemURL(entry.toURL());
 *
 * Every action of the plugin is a function answering a Promise (File.readAsText,
 * File.copyTo...), taking URLs ("ambfile://localhost/<file system>/<path>",
 * "assets-library:" or "file:" URLs) and answering the plugin's records.
 * On top of them, entries:
 *   Entry           isFile, isDirectory, name, fullPath, filesystemName, nativeURL,
 *                   toURL(), getParent(), getMetadata(), setMetadata(m), remove(),
 *                   copyTo(directory, newName?), moveTo(directory, newName?)
 *   DirectoryEntry  getFile(path, options?), getDirectory(path, options?),
 *                   readEntries(), removeRecursively()
 *   FileEntry       file() -> FileContents: name, type, size, lastModifiedDate,
 *                   text(encoding?), arrayBuffer(), dataURL(), binaryString(),
 *                   slice(start?, end?)
 *                   createWriter() -> Promise of { position, length, write(data),
 *                   seek(offset), truncate(size) }
 *
 * Choices:
 *   - A failure carrying a file error code rejects with a FileError (an Error
 *     with .code, and .name 'FileError'); any other failure rejects with what
 *     the plugin sent (a string, for the few actions that answer with text).
 *   - write(data) replaces the file's contents from the writer's position on;
 *     data may be a string (written as UTF-8), an ArrayBuffer, a typed array
 *     or a Blob.
 *   - copyTo and moveTo without a new name keep the entry's own name.
 *
 * In node (tests) nothing is installed: the file exports install(ambrel).
 */
(function () {
    'use strict';

    var SERVICE = 'File';

    var ERROR_NAMES = [
        'NO_ERROR', 'NOT_FOUND_ERR', 'SECURITY_ERR', 'ABORT_ERR', 'NOT_READABLE_ERR', 'ENCODING_ERR',
        'NO_MODIFICATION_ALLOWED_ERR', 'INVALID_STATE_ERR', 'SYNTAX_ERR', 'INVALID_MODIFICATION_ERR',
        'QUOTA_EXCEEDED_ERR', 'TYPE_MISMATCH_ERR', 'PATH_EXISTS_ERR'
    ];

    class FileError extends Error {
        constructor(code) {
            super(ERROR_NAMES[code] || ('file error ' + code));
            this.name = 'FileError';
            this.code = code;
        }
    }
    ERROR_NAMES.forEach(function (name, code) {
        FileError[name] = code;
    });

    // The URL text of a full path, escaped the way the host escapes it: "#"
    // too, so that a name holding one is not cut into a fragment.
    function encodePath(path) {
        return encodeURI(path).replace(/#/g, '%23');
    }

    function install(ambrel) {
        function call(action, args) {
            return ambrel.exec(SERVICE, action, args || []).catch(function (message) {
                throw typeof message === 'number' ? new FileError(message) : message;
            });
        }

        // -- the plugin's actions --

        var File = {
            FileError: FileError,
            TEMPORARY: 0,
            PERSISTENT: 1,

            requestFileSystem: function (type, size) {
                return call('requestFileSystem', [type, size || 0]).then(function (fileSystem) {
                    return { name: fileSystem.name, root: makeEntry(fileSystem.root) };
                });
            },
            requestAllFileSystems: function () {
                return call('requestAllFileSystems').then(function (roots) { return roots.map(makeEntry); });
            },
            requestAllPaths: function () { return call('requestAllPaths'); },
            resolveLocalFileSystemURI: function (url) { return call('resolveLocalFileSystemURI', [url]); },
            getLocalFilesystemPath: function (url) { return call('_getLocalFilesystemPath', [url]); },
            getFreeDiskSpace: function () {
                return call('getFreeDiskSpace').then(function (text) { return Number(text); });
            },

            getFile: function (directoryURL, path, options) { return call('getFile', [directoryURL, path, options || null]); },
            getDirectory: function (directoryURL, path, options) { return call('getDirectory', [directoryURL, path, options || null]); },
            getParent: function (url) { return call('getParent', [url]); },
            setMetadata: function (url, metadata) { return call('setMetadata', [url, metadata]); },
            remove: function (url) { return call('remove', [url]); },
            removeRecursively: function (url) { return call('removeRecursively', [url]); },
            copyTo: function (url, directoryURL, newName) {
                return call('copyTo', newName === undefined ? [url, directoryURL] : [url, directoryURL, newName]);
            },
            moveTo: function (url, directoryURL, newName) {
                return call('moveTo', newName === undefined ? [url, directoryURL] : [url, directoryURL, newName]);
            },
            getFileMetadata: function (url) { return call('getFileMetadata', [url]); },
            readEntries: function (url) { return call('readEntries', [url]); },
            readAsText: function (url, encoding, start, end) {
                return call('readAsText', [url, encoding || 'UTF-8', start || 0, end === undefined ? -1 : end]);
            },
            readAsDataURL: function (url, start, end) { return call('readAsDataURL', [url, start || 0, end === undefined ? -1 : end]); },
            readAsArrayBuffer: function (url, start, end) {
                return call('readAsArrayBuffer', [url, start || 0, end === undefined ? -1 : end]);
            },
            readAsBinaryString: function (url, start, end) {
                return call('readAsBinaryString', [url, start || 0, end === undefined ? -1 : end]);
            },
            truncate: function (url, position) { return call('truncate', [url, position]); },
            write: function (url, data, position) {
                return toWritable(data).then(function (writable) {
                    return call('write', [url, writable, position || 0]);
                });
            },
            testFileExists: function (path) {
                return call('testFileExists', [path]).then(function (answer) { return answer === 1; });
            },
            testDirectoryExists: function (path) {
                return call('testDirectoryExists', [path]).then(function (answer) { return answer === 1; });
            },

            resolveLocalFileSystemURL: function (url) {
                return File.resolveLocalFileSystemURI(url).then(makeEntry);
            }
        };

        function toWritable(data) {
            if (data && typeof data === 'object' && !(data instanceof ArrayBuffer) && !ArrayBuffer.isView(data)
                && typeof data.arrayBuffer === 'function') {
                return data.arrayBuffer();
            }
            return Promise.resolve(data);
        }

        // -- entries --

        class Entry {
            constructor(record) {
                this.isFile = record.isFile;
                this.isDirectory = record.isDirectory;
                this.name = record.name;
                this.fullPath = record.fullPath;
                this.filesystemName = record.filesystemName;
                this.nativeURL = record.nativeURL;
            }

            toURL() {
                return 'ambfile://localhost/' + this.filesystemName + encodePath(this.fullPath);
            }

            getParent() { return File.getParent(this.toURL()).then(makeEntry); }
            getMetadata() { return File.getFileMetadata(this.toURL()); }
            setMetadata(metadata) { return File.setMetadata(this.toURL(), metadata); }
            remove() { return File.remove(this.toURL()); }
            copyTo(directory, newName) { return File.copyTo(this.toURL(), directory.toURL(), newName).then(makeEntry); }
            moveTo(directory, newName) { return File.moveTo(this.toURL(), directory.toURL(), newName).then(makeEntry); }
        }

        class DirectoryEntry extends Entry {
            getFile(path, options) { return File.getFile(this.toURL(), path, options).then(makeEntry); }
            getDirectory(path, options) { return File.getDirectory(this.toURL(), path, options).then(makeEntry); }
            readEntries() {
                return File.readEntries(this.toURL()).then(function (records) { return records.map(makeEntry); });
            }
            removeRecursively() { return File.removeRecursively(this.toURL()); }
        }

        class FileEntry extends Entry {
            file() {
                var url = this.toURL();
                return this.getMetadata().then(function (metadata) {
                    return new FileContents(url, metadata, 0, metadata.size);
                });
            }
            // Like FileWriter: positioned at 0, knowing the file's length.
            createWriter() {
                var url = this.toURL();
                return this.getMetadata().then(function (metadata) { return new Writer(url, metadata.size); });
            }
        }

        // What a FileEntry holds, read on demand from the range [start, end).
        class FileContents {
            constructor(url, metadata, start, end) {
                this.url = url;
                this.name = metadata.name;
                this.type = metadata.type;
                this.lastModifiedDate = metadata.lastModifiedDate;
                this.metadata = metadata;
                this.start = start;
                this.end = end;
                this.size = Math.max(0, end - start);
            }
            text(encoding) { return File.readAsText(this.url, encoding, this.start, this.end); }
            arrayBuffer() { return File.readAsArrayBuffer(this.url, this.start, this.end); }
            dataURL() { return File.readAsDataURL(this.url, this.start, this.end); }
            binaryString() { return File.readAsBinaryString(this.url, this.start, this.end); }
            // Offsets as Blob.slice takes them: negative ones count from the end.
            slice(start, end) {
                var clamp = function (offset, fallback) {
                    if (offset === undefined) {
                        return fallback;
                    }
                    return offset < 0 ? Math.max(this.size + offset, 0) : Math.min(offset, this.size);
                }.bind(this);
                var from = clamp(start, 0);
                var to = Math.max(clamp(end, this.size), from);
                return new FileContents(this.url, this.metadata, this.start + from, this.start + to);
            }
        }

        // A writer in the manner of FileWriter, answering Promises.
        class Writer {
            constructor(url, length) {
                this.url = url;
                this.position = 0;
                this.length = length;
            }
            write(data) {
                var self = this;
                return File.write(this.url, data, this.position).then(function (written) {
                    self.position += written;
                    self.length = self.position;
                    return written;
                });
            }
            seek(offset) {
                var position = offset < 0 ? Math.max(this.length + offset, 0) : offset;
                this.position = Math.min(position, this.length);
            }
            truncate(size) {
                var self = this;
                return File.truncate(this.url, size).then(function (length) {
                    self.length = length;
                    self.position = Math.min(self.position, length);
                    return length;
                });
            }
        }

        function makeEntry(record) {
            return record.isDirectory ? new DirectoryEntry(record) : new FileEntry(record);
        }

        File.Entry = Entry;
        File.DirectoryEntry = DirectoryEntry;
        File.FileEntry = FileEntry;

        ambrel.define('ambrel/plugins/file', function () { return File; });
        ambrel.plugins.File = File;
        return File;
    }

    if (typeof window !== 'undefined' && window.ambrel && !window.ambrel.plugins.File) {
        install(window.ambrel);
    }
    if (typeof module === 'object' && module && module.exports) {
        module.exports = { install: install, FileError: FileError };
    }
})();
