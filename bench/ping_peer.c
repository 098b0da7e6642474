/* The reference for the ping benchmark: the least a client does for the same exchange as
 * "gatewright /t": per exchange a new connection, the very same request in one send, the
 * answer read up to the end of its Content-Length body, and a close that resets (linger 0).
 *
 * Usage: ping_peer HOST:PORT REQUEST_FILE THREADS SECONDS
 * Prints "exchanges failures" once the time is over; the caller times the process. */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static struct sockaddr_in g_relay;
static char* g_request;
static size_t g_requestLength;
static atomic_int g_running = 1;
static atomic_long g_exchanges;
static atomic_long g_failures;

/* One exchange; 1 when a 200 answer came whole. Never inlined: bench/compare.sh has
 * callgrind count this function alone. */
__attribute__((noinline)) static int Exchange(char* answer, size_t room) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return 0;
  int ok = 0;
  if (connect(fd, (const struct sockaddr*)&g_relay, sizeof g_relay) == 0 &&
      send(fd, g_request, g_requestLength, MSG_NOSIGNAL) == (ssize_t)g_requestLength) {
    size_t have = 0;
    long need = -1; /* head plus body, once the head is known */
    for (;;) {
      const ssize_t got = recv(fd, answer + have, room - 1 - have, 0);
      if (got <= 0) break;
      have += (size_t)got;
      answer[have] = '\0';
      if (need < 0) {
        const char* end = strstr(answer, "\r\n\r\n");
        if (end == NULL) continue;
        const char* length = strcasestr(answer, "\r\nContent-Length:");
        if (length == NULL || length > end) break;
        need = (end + 4 - answer) + atol(length + 17);
        if (need >= (long)room) break;
      }
      if ((long)have >= need) {
        ok = strncmp(answer + 8, " 200 ", 5) == 0;
        break;
      }
    }
  }
  const struct linger reset = {1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
  close(fd);
  return ok;
}

static void* Run(void* unused) {
  (void)unused;
  static _Thread_local char answer[1 << 16];
  while (atomic_load_explicit(&g_running, memory_order_relaxed)) {
    if (Exchange(answer, sizeof answer)) {
      atomic_fetch_add_explicit(&g_exchanges, 1, memory_order_relaxed);
    } else {
      atomic_fetch_add_explicit(&g_failures, 1, memory_order_relaxed);
    }
  }
  return NULL;
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: ping_peer HOST:PORT REQUEST_FILE THREADS SECONDS\n");
    return 2;
  }
  char* colon = strrchr(argv[1], ':');
  if (colon == NULL) return 2;
  *colon = '\0';
  g_relay.sin_family = AF_INET;
  g_relay.sin_port = htons((unsigned short)atoi(colon + 1));
  if (inet_pton(AF_INET, argv[1], &g_relay.sin_addr) != 1) return 2;

  FILE* file = fopen(argv[2], "rb");
  if (file == NULL) return 2;
  fseek(file, 0, SEEK_END);
  g_requestLength = (size_t)ftell(file);
  rewind(file);
  g_request = malloc(g_requestLength);
  if (g_request == NULL || fread(g_request, 1, g_requestLength, file) != g_requestLength) return 2;
  fclose(file);

  const int threads = atoi(argv[3]);
  const double seconds = atof(argv[4]);
  pthread_t* ids = calloc((size_t)(threads > 0 ? threads : 1), sizeof *ids);
  for (int i = 0; i < threads; ++i) pthread_create(&ids[i], NULL, Run, NULL);
  const struct timespec pause = {(time_t)seconds,
                                 (long)((seconds - (double)(time_t)seconds) * 1e9)};
  nanosleep(&pause, NULL);
  atomic_store(&g_running, 0);
  for (int i = 0; i < threads; ++i) pthread_join(ids[i], NULL);
  printf("%ld %ld\n", atomic_load(&g_exchanges), atomic_load(&g_failures));
  free(ids);
  free(g_request);
  return 0;
}
