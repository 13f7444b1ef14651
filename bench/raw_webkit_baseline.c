/*
 * The baseline of the web view benchmark: what a program written straight on
 * GTK4 + WebKitGTK 6.0 does for the same page, with none of the host's code.
 *
 *   raw_webkit_baseline --root DIR [--startup] [--bridge] [MODE...]
 *
 * Serves DIR under app://localhost/ through a custom scheme, with
 * "/big.bin" answered from a 100 MB buffer in memory. The page's "raw"
 * message handler answers every message with exactly one script evaluation
 * calling rawReply(message) back in the page. With --bridge it answers the
 * page's own runtime instead, as the host would (see onBridgeMessage).
 *
 * With --startup the program exits as soon as the page has loaded. Otherwise
 * it runs the modes given (latency, burst, fetch), or, without any, reads one
 * mode per line from standard input until "quit" or the end of input. Each
 * run prints one line "RESULT <json>" with the page's report, the arrival
 * times of the calls (microseconds), the process's processor time and its
 * resident memory.
 */
#include <gio/gunixinputstream.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <webkit/webkit.h>

#define BIG_BODY_SIZE (100u * 1024u * 1024u)

static const char* s_root;
static gboolean s_startup;
static gboolean s_done;
static int s_status;
static WebKitWebView* s_view;
static guint8* s_bigBody;
static GArray* s_arrivals;
static long s_rssBeforeKiB;
static double s_cpuBeforeMs;
static char** s_modes;
static int s_nextMode;
static GDataInputStream* s_commands;

/* A field of /proc/self/status in KiB, or -1. */
static long statusKiB(const char* field)
{
    FILE* file = fopen("/proc/self/status", "r");
    if (!file)
        return -1;
    char line[256];
    long value = -1;
    size_t length = strlen(field);
    while (fgets(line, sizeof line, file)) {
        if (strncmp(line, field, length) == 0 && line[length] == ':') {
            value = strtol(line + length + 1, NULL, 10);
            break;
        }
    }
    fclose(file);
    return value;
}

/* User and system time of the whole process so far. */
static double cpuMs(void)
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

/* Starts a new peak: writing 5 to clear_refs resets VmHWM to the current RSS. */
static void resetPeakMemory(void)
{
    FILE* file = fopen("/proc/self/clear_refs", "w");
    if (file) {
        fputs("5", file);
        fclose(file);
    }
    s_rssBeforeKiB = statusKiB("VmRSS");
}

static void finish(int status)
{
    s_status = status;
    s_done = TRUE;
    g_main_context_wakeup(NULL);
}

static const char* contentTypeFor(const char* path)
{
    const char* dot = strrchr(path, '.');
    if (!dot)
        return "text/html";
    if (!strcmp(dot, ".html"))
        return "text/html";
    if (!strcmp(dot, ".js"))
        return "text/javascript";
    return "application/octet-stream";
}

static void respond(WebKitURISchemeRequest* request, GInputStream* body, gint64 length, const char* contentType)
{
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, length);
    webkit_uri_scheme_response_set_content_type(response, contentType);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(body);
}

static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer unused)
{
    (void)unused;
    const char* path = webkit_uri_scheme_request_get_path(request);
    if (!strcmp(path, "/big.bin")) {
        respond(request, g_memory_input_stream_new_from_data(s_bigBody, BIG_BODY_SIZE, NULL), BIG_BODY_SIZE,
            "application/octet-stream");
        return;
    }
    char* file = g_build_filename(s_root, path[0] ? path : "/index.html", NULL);
    char* contents = NULL;
    gsize length = 0;
    GError* error = NULL;
    if (!g_file_get_contents(file, &contents, &length, &error)) {
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
    } else {
        respond(request, g_memory_input_stream_new_from_data(contents, (gssize)length, g_free), (gint64)length,
            contentTypeFor(file));
    }
    g_free(file);
}

static void onRawMessage(WebKitUserContentManager* manager, JSCValue* message, gpointer unused)
{
    (void)manager;
    (void)unused;
    gint64 now = g_get_monotonic_time();
    g_array_append_val(s_arrivals, now);
    char* json = jsc_value_to_json(message, 0);
    char* script = g_strconcat("rawReply(", json, ")", NULL);
    webkit_web_view_evaluate_javascript(s_view, script, -1, NULL, NULL, NULL, NULL, NULL);
    g_free(script);
    g_free(json);
}

static void runNextMode(void);

static void printReport(JSCValue* report)
{
    long peakKiB = statusKiB("VmHWM");
    char* json = jsc_value_to_json(report, 0);
    GString* line = g_string_new("RESULT {\"page\":");
    g_string_append(line, json);
    g_string_append_printf(line, ",\"cpuMs\":%.1f,\"rssBeforeKiB\":%ld,\"rssPeakKiB\":%ld,\"arrivalsUs\":[",
        cpuMs() - s_cpuBeforeMs, s_rssBeforeKiB, peakKiB);
    for (guint i = 0; i < s_arrivals->len; ++i)
        g_string_append_printf(line, "%s%" G_GINT64_FORMAT, i ? "," : "",
            g_array_index(s_arrivals, gint64, i) - g_array_index(s_arrivals, gint64, 0));
    g_string_append(line, "]}\n");
    fputs(line->str, stdout);
    fflush(stdout);
    g_string_free(line, TRUE);
    g_free(json);
    runNextMode();
}

static void onReport(WebKitUserContentManager* manager, JSCValue* report, gpointer unused)
{
    (void)manager;
    (void)unused;
    printReport(report);
}

/* With --bridge: the page's own runtime (ambrel.js) posts
 * [callbackId, service, action, [arguments]] to "ambrel", and the answer is
 * the reply script the host sends, so the page runs exactly as in the host.
 * The "report" action carries the page's figures. */
static void onBridgeMessage(WebKitUserContentManager* manager, JSCValue* message, gpointer unused)
{
    (void)manager;
    (void)unused;
    gint64 now = g_get_monotonic_time();
    JSCValue* action = jsc_value_object_get_property_at_index(message, 2);
    JSCValue* arguments = jsc_value_object_get_property_at_index(message, 3);
    char* actionName = jsc_value_to_string(action);
    if (!strcmp(actionName, "report")) {
        JSCValue* report = jsc_value_object_get_property_at_index(arguments, 0);
        printReport(report);
        g_object_unref(report);
    } else {
        g_array_append_val(s_arrivals, now);
        JSCValue* callbackId = jsc_value_object_get_property_at_index(message, 0);
        char* id = jsc_value_to_string(callbackId);
        char* json = jsc_value_to_json(arguments, 0);
        char* script = g_strdup_printf("ambrel.require('ambrel/exec').nativeCallback('%s',1,%s,0, 1)", id, json);
        webkit_web_view_evaluate_javascript(s_view, script, -1, NULL, NULL, NULL, NULL, NULL);
        g_free(script);
        g_free(json);
        g_free(id);
        g_object_unref(callbackId);
    }
    g_free(actionName);
    g_object_unref(arguments);
    g_object_unref(action);
}

static void startMode(const char* mode)
{
    g_array_set_size(s_arrivals, 0);
    resetPeakMemory();
    s_cpuBeforeMs = cpuMs();
    char* script = g_strdup_printf("runBench('%s')", mode);
    webkit_web_view_evaluate_javascript(s_view, script, -1, NULL, NULL, NULL, NULL, NULL);
    g_free(script);
}

static void onCommand(GObject* source, GAsyncResult* result, gpointer unused)
{
    (void)unused;
    char* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, NULL, NULL);
    if (!line || !strcmp(line, "quit") || !line[0]) {
        g_free(line);
        finish(0);
        return;
    }
    startMode(line);
    g_free(line);
}

static void runNextMode(void)
{
    if (s_modes[s_nextMode]) {
        startMode(s_modes[s_nextMode++]);
        return;
    }
    if (!s_commands) {
        finish(0);
        return;
    }
    g_data_input_stream_read_line_async(s_commands, G_PRIORITY_DEFAULT, NULL, onCommand, NULL);
}

static void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer unused)
{
    (void)view;
    (void)unused;
    if (event != WEBKIT_LOAD_FINISHED)
        return;
    if (s_startup) {
        finish(0);
        return;
    }
    fputs("READY\n", stdout);
    fflush(stdout);
    runNextMode();
}

static void onLoadFailed(WebKitWebView* view, WebKitLoadEvent event, char* uri, GError* error, gpointer unused)
{
    (void)view;
    (void)event;
    (void)unused;
    fprintf(stderr, "raw_webkit_baseline: loading %s failed: %s\n", uri, error->message);
    finish(1);
}

int main(int argc, char** argv)
{
    GPtrArray* modes = g_ptr_array_new();
    gboolean bridge = FALSE;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--root") && i + 1 < argc)
            s_root = argv[++i];
        else if (!strcmp(argv[i], "--startup"))
            s_startup = TRUE;
        else if (!strcmp(argv[i], "--bridge"))
            bridge = TRUE;
        else
            g_ptr_array_add(modes, argv[i]);
    }
    if (!s_root) {
        fputs("usage: raw_webkit_baseline --root DIR [--startup] [--bridge] [latency|burst|fetch...]\n", stderr);
        return 2;
    }
    gboolean readCommands = modes->len == 0;
    g_ptr_array_add(modes, NULL);
    s_modes = (char**)modes->pdata;
    gtk_init();

    if (!s_startup) {
        s_bigBody = g_malloc(BIG_BODY_SIZE);
        for (size_t i = 0; i < BIG_BODY_SIZE; ++i)
            s_bigBody[i] = (guint8)(i * 31 + 7);
        s_arrivals = g_array_new(FALSE, FALSE, sizeof(gint64));
        if (readCommands)
            s_commands = g_data_input_stream_new(g_unix_input_stream_new(0, FALSE));
    }

    WebKitWebContext* context = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(context, "app", onSchemeRequest, NULL, NULL);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "app");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
    WebKitNetworkSession* session = webkit_network_session_new_ephemeral();

    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    if (bridge) {
        g_signal_connect(manager, "script-message-received::ambrel", G_CALLBACK(onBridgeMessage), NULL);
        webkit_user_content_manager_register_script_message_handler(manager, "ambrel", NULL);
    } else {
        g_signal_connect(manager, "script-message-received::raw", G_CALLBACK(onRawMessage), NULL);
        g_signal_connect(manager, "script-message-received::report", G_CALLBACK(onReport), NULL);
        webkit_user_content_manager_register_script_message_handler(manager, "raw", NULL);
        webkit_user_content_manager_register_script_message_handler(manager, "report", NULL);
    }

    s_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "network-session", session,
        "user-content-manager", manager, NULL));
    g_signal_connect(s_view, "load-changed", G_CALLBACK(onLoadChanged), NULL);
    g_signal_connect(s_view, "load-failed", G_CALLBACK(onLoadFailed), NULL);

    GtkWidget* window = gtk_window_new();
    gtk_window_set_title(GTK_WINDOW(window), "raw WebKitGTK baseline");
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(s_view));
    gtk_window_present(GTK_WINDOW(window));
    webkit_web_view_load_uri(s_view, "app://localhost/index.html");

    while (!s_done)
        g_main_context_iteration(NULL, TRUE);

    gtk_window_destroy(GTK_WINDOW(window));
    g_object_unref(manager);
    g_object_unref(session);
    g_object_unref(context);
    if (s_commands)
        g_object_unref(s_commands);
    if (s_arrivals)
        g_array_free(s_arrivals, TRUE);
    g_free(s_bigBody);
    g_ptr_array_free(modes, TRUE);
    return s_status;
}
