// Runs the real host program on a test bundle and reads what its page reports.
//
// The page reports through the Logger plugin: every line it logs that starts
// with "E2E " carries one JSON object. The program's other log lines are kept
// too, so tests can wait for the host's own messages.
import { spawn, execFile } from 'node:child_process';
import { cpSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const here = dirname(fileURLToPath(import.meta.url));
const templateDir = join(here, '..', 'bundle');
const runtimeDir = process.env.AMBREL_JS_DIR || join(here, '..', '..', '..', 'js');
const hostProgram = process.env.AMBREL_E2E_HOST;

export const REPORT_PREFIX = 'E2E ';
const DEFAULT_TIMEOUT_MS = 20000;
// A run that outlives this is killed, whatever the test waits for.
const WATCHDOG_MS = 90000;

const standardPlugins = `
  <feature name="IntentAndNavigationFilter"><param name="ios-package" value="AMBIntentAndNavigationFilter"/><param name="onload" value="true"/></feature>
  <feature name="HandleOpenUrl"><param name="ios-package" value="AMBHandleOpenURL"/><param name="onload" value="true"/></feature>
  <feature name="LaunchScreen"><param name="ios-package" value="AMBLaunchScreen"/></feature>
  <feature name="Logger"><param name="ios-package" value="AMBLogger"/></feature>
  <feature name="Echo"><param name="ios-package" value="EchoPlugin"/></feature>
  <feature name="File"><param name="ios-package" value="AMBFile"/><param name="onload" value="true"/></feature>`;

export function hostAvailable() {
    return Boolean(hostProgram);
}

/// Makes a bundle in a temporary folder: the template's pages, the page
/// runtime, an Info.plist with the given identifier and a config.xml that
/// starts at `page` with the standard plugins plus `config` (more widget
/// children: preferences, allow-navigation...).
export function makeBundle({ id, page, config = '', infoEntries = '' }) {
    const root = mkdtempSync(join(tmpdir(), 'ambrel-e2e-'));
    const bundle = join(root, 'bundle');
    cpSync(templateDir, bundle, { recursive: true });
    cpSync(join(runtimeDir, 'ambrel.js'), join(bundle, 'www', 'ambrel.js'));
    cpSync(join(runtimeDir, 'plugins'), join(bundle, 'www', 'plugins'), { recursive: true });
    writeFileSync(join(bundle, 'Info.plist'), `<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>CFBundleIdentifier</key><string>${id}</string>
  <key>CFBundleDisplayName</key><string>E2E</string>
  <key>UISupportedInterfaceOrientations</key><array><string>UIInterfaceOrientationPortrait</string></array>
  ${infoEntries}
</dict></plist>
`);
    writeFileSync(join(bundle, 'config.xml'), `<?xml version='1.0' encoding='utf-8'?>
<widget id="${id}" version="1.0.0">
  <content src="${page}"/>
  ${standardPlugins}
  ${config}
</widget>
`);
    return { id, root, bundle, container: join(root, 'container'), cleanup: () => rmSync(root, { recursive: true, force: true }) };
}

/// One run of the host program.
export class HostRun {
    constructor(bundle, extraArgs = []) {
        this.bundle = bundle;
        this.lines = [];
        this.waiters = [];
        const args = ['run', bundle.bundle, '--container', bundle.container, '--window', '360x640', ...extraArgs];
        this.child = spawn(hostProgram, args, { stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env } });
        let pending = '';
        const onData = (chunk) => {
            pending += chunk.toString('utf8');
            let end;
            while ((end = pending.indexOf('\n')) >= 0) {
                this.addLine(pending.slice(0, end));
                pending = pending.slice(end + 1);
            }
        };
        this.child.stdout.on('data', onData);
        this.child.stderr.on('data', onData);
        this.exited = new Promise((resolve) => {
            this.child.on('exit', (code, signal) => {
                clearTimeout(this.watchdog);
                this.exitStatus = { code, signal };
                this.notify();
                resolve(this.exitStatus);
            });
        });
        this.watchdog = setTimeout(() => this.child.kill('SIGKILL'), WATCHDOG_MS);
    }

    addLine(line) {
        this.lines.push(line);
        if (process.env.AMBREL_E2E_VERBOSE)
            process.stderr.write(`[${this.bundle.id}] ${line}\n`);
        this.notify();
    }

    notify() {
        this.waiters = this.waiters.filter((waiter) => !waiter());
    }

    /// The page's reports so far, parsed.
    reports() {
        return this.lines.filter((line) => line.startsWith(REPORT_PREFIX)).map((line) => JSON.parse(line.slice(REPORT_PREFIX.length)));
    }

    /// Waits until `predicate(run)` holds; rejects with the log on timeout
    /// or when the program ends first.
    waitUntil(predicate, description, timeoutMs = DEFAULT_TIMEOUT_MS) {
        return new Promise((resolve, reject) => {
            const timer = setTimeout(() => {
                check.done = true;
                reject(new Error(`timed out waiting for ${description}\n--- log ---\n${this.lines.join('\n')}`));
            }, timeoutMs);
            const check = () => {
                if (check.done)
                    return true;
                let result;
                try {
                    result = predicate(this);
                } catch (error) {
                    clearTimeout(timer);
                    reject(error);
                    return true;
                }
                if (result) {
                    clearTimeout(timer);
                    resolve(result);
                    return true;
                }
                if (this.exitStatus) {
                    clearTimeout(timer);
                    reject(new Error(`program ended (${JSON.stringify(this.exitStatus)}) before ${description}\n--- log ---\n${this.lines.join('\n')}`));
                    return true;
                }
                return false;
            };
            if (!check())
                this.waiters.push(check);
        });
    }

    /// Waits for a log line that contains the text (or matches the pattern).
    waitForLine(match, timeoutMs) {
        const test = typeof match === 'string' ? (line) => line.includes(match) : (line) => match.test(line);
        return this.waitUntil((run) => run.lines.find(test), `a line matching ${match}`, timeoutMs);
    }

    /// Waits for the page's report whose `event` is the given name.
    waitForReport(event, timeoutMs) {
        return this.waitUntil((run) => run.reports().find((report) => report.event === event), `the report "${event}"`, timeoutMs);
    }

    /// Triggers one of the application's exported actions over the session bus.
    async action(name, parameter) {
        const args = ['action', this.bundle.id, name];
        if (parameter !== undefined)
            args.push(parameter);
        await promisify(execFile)('gapplication', args, { timeout: 10000 });
    }

    /// Asks the program to end, as the desktop would, and waits for it.
    async stop() {
        if (!this.exitStatus)
            this.child.kill('SIGTERM');
        return this.exited;
    }
}

/// A second invocation of the program on the same bundle, as a desktop
/// launcher would make it; answers its exit status.
export async function invokeAgain(bundle, extraArgs) {
    const child = spawn(hostProgram, ['run', bundle.bundle, '--container', bundle.container, ...extraArgs], { stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout.on('data', (chunk) => { output += chunk; });
    child.stderr.on('data', (chunk) => { output += chunk; });
    const code = await new Promise((resolve) => child.on('exit', resolve));
    return { code, output };
}

/// Lists what is left in a folder (for checks on the container).
export function listFolder(path) {
    try {
        return readdirSync(path);
    } catch {
        return [];
    }
}
