/* Fills the keyring of the session's Secret Service with default logons as the command stores
   them (same schema, attributes and label): systems PREFIX0000, PREFIX0001, ... with user ID U.
   It speaks to the service on its own, not through the command, so that preparing a run costs
   the same whatever the command's vault does.
     bench_fill_logons PREFIX COUNT

   A service answers one store after another, and each takes longer as the keyring grows (it
   rewrites its file for each), so a store sent behind many others waits for all of them. The
   stores in flight are as many as the service answers in kBudgetSeconds, at the pace of its last
   answers (never more than kMostInFlight): the last store sent is answered well within
   libsecret's call timeout (25 s) however large the keyring is. */
#include <libsecret/secret.h>
#include <stdio.h>
#include <stdlib.h>

static const SecretSchema schema = {
    "org.orvane.Security.DefaultLogon",
    SECRET_SCHEMA_NONE,
    {{"system", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"user", SECRET_SCHEMA_ATTRIBUTE_STRING}}};

enum { kMostInFlight = 64 };
static const double kBudgetSeconds = 5.0;

static const char* prefix;
static long count, sent, answered, failed;
static double pace;       /* seconds between answers, smoothed; 0 until the second answer */
static gint64 lastAnswer; /* monotonic microseconds */
static GMainLoop* loop;

static void send_next(void);

/* How many stores may be in flight now. */
static long window(void) {
    if (pace <= 0) return kMostInFlight;
    const double fits = kBudgetSeconds / pace;
    return fits < 1 ? 1 : fits > kMostInFlight ? kMostInFlight : (long)fits;
}

static void stored(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = NULL;
    (void)source;
    (void)data;
    if (!secret_password_store_finish(result, &error)) {
        if (failed++ == 0) fprintf(stderr, "bench_fill_logons: %s\n", error->message);
        g_error_free(error);
    }
    ++answered;
    const gint64 now = g_get_monotonic_time();
    if (lastAnswer != 0) {
        const double gap = (double)(now - lastAnswer) / 1e6;
        pace = pace <= 0 ? gap : 0.8 * pace + 0.2 * gap;
    }
    lastAnswer = now;
    while (sent < count && sent - answered < window()) send_next();
    if (answered == count) g_main_loop_quit(loop);
}

static void send_next(void) {
    /* The call keeps the table until the store is sent: it owns copies of its strings. */
    GHashTable* attributes = g_hash_table_new_full(g_str_hash, g_str_equal, NULL, g_free);
    char* system = g_strdup_printf("%s%04ld", prefix, sent);
    char* label = g_strdup_printf("Orvane default logon for %s", system);
    g_hash_table_insert(attributes, "system", system);
    g_hash_table_insert(attributes, "user", g_strdup("U"));
    /* A throwaway password that marks itself as the bench's own. */
    secret_password_storev(&schema, attributes, SECRET_COLLECTION_DEFAULT, label,
                           "Pw-Hyg-bench-fill", NULL, stored, NULL);
    g_hash_table_unref(attributes);
    g_free(label);
    ++sent;
}

int main(int argc, char* argv[]) {
    if (argc != 3) {
        fputs("usage: bench_fill_logons PREFIX COUNT\n", stderr);
        return 2;
    }
    prefix = argv[1];
    count = strtol(argv[2], NULL, 10);
    if (count <= 0) return 0;
    loop = g_main_loop_new(NULL, FALSE);
    /* The first stores find a small keyring: a few, until the service's pace is known. */
    while (sent < count && sent < 4) send_next();
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    if (failed != 0)
        fprintf(stderr, "bench_fill_logons: %ld of %ld stores failed\n", failed, count);
    return failed == 0 ? 0 : 1;
}
