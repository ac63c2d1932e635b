/* The message-bus client: publish and subscribe per topic, with numbered, acknowledged and
 * resent messages and resource upload and download, each server topic over a QUIC connection
 * of its own.
 *
 * Every function copies what it is given and queues the work for the client's worker thread;
 * what comes back arrives through the three callbacks given at subscription, on that thread.
 * Callbacks run with no lock of this interface held, so they may call mqz_publish,
 * mqz_save_resource, mqz_load_resource, mqz_change_server_url, mqz_subscribe and
 * mqz_unsubscribe, also while another thread stops the client (they then return
 * MQZ_ERR_NOT_RUNNING); only mqz_start and mqz_stop must not be called from a callback (a stop
 * waits for the worker that runs it).
 * Data handed to a callback is valid only during the call.
 *
 * Calling order: mqz_set_log_callback (once, before the first mqz_start), mqz_start,
 * mqz_subscribe, the others, mqz_unsubscribe, mqz_stop. Every successful mqz_start is balanced
 * by one mqz_stop; the last one tears the client down with every topic still registered. */
#ifndef MQZCLIENT_API_MQZ_CLIENT_H_
#define MQZCLIENT_API_MQZ_CLIENT_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. Resource requests return a positive request token instead of 0. */
#define MQZ_OK 0
#define MQZ_ERR_REGISTRY (-1)    /* already subscribed (subscribe) or not subscribed */
#define MQZ_ERR_NOT_RUNNING (-2) /* no client running: mqz_start first */
#define MQZ_ERR_ARGUMENT (-3)    /* empty or missing topic name, zero or missing payload */
#define MQZ_ERR_LOG_SINK (-4)    /* the log sink could not be created */
#define MQZ_ERR_START (-5)       /* the client could not be created, initialised or started */
/* The worker's queue is full or stopped: nothing was queued, try again later. */
#define MQZ_ERR_BACKLOG (-6)
#define MQZ_ERR_NO_MEMORY (-7) /* no memory for the private copy of the data */

#define MQZ_TOPIC_NAME_SIZE 128
#define MQZ_URL_SIZE 512
/* Size of the stream name of mqz_publish and the resource name of mqz_load_resource. */
#define MQZ_NAME_BUFFER_SIZE 384

typedef struct MQZ_Topic {
  char name[MQZ_TOPIC_NAME_SIZE]; /* the topic and its key; NUL-terminated, not empty */
  int32_t reserved;               /* not interpreted */
  int32_t transport_type;         /* 0: on a server over QUIC; 1: in-process */
  char url[MQZ_URL_SIZE];         /* "qzqu://" address ":" port "/" path; empty in-process */
  uint64_t topic_id;              /* carried in every message of the topic when not 0 */
} MQZ_Topic;

typedef int32_t MQZ_EVENT_TYPE;
#define MQZ_EVENT_SUBSCRIBE_SUCCESS 0
#define MQZ_EVENT_SUBSCRIBE_FAILED 1 /* unacknowledged for 15 s; event 4 follows */
#define MQZ_EVENT_UNSUBSCRIBE_SUCCESS 2
#define MQZ_EVENT_UNSUBSCRIBE_FAILED 3
#define MQZ_EVENT_CONNECTION_LOST 4 /* a request unacknowledged for 15 s, or a gap of 10 s */

typedef struct mqz_client_callback_t {
  /* A publication of the topic, in transaction order. */
  void (*on_data)(const char* data, uint32_t length, void* user_data);
  /* A topic event; the text is "" for successes and "timeout" for failures. */
  void (*on_event)(MQZ_EVENT_TYPE event, const char* text, void* user_data);
  /* The answer to an upload (the stored resource's name) or a download (its bytes). */
  void (*on_resource)(uint32_t token, const char* data, uint32_t length, void* user_data);
} mqz_client_callback_t;

/* Levels: 1 error, 2 warning, 3 info, 4 debug. The text is "[" tag "]:" message. */
typedef void (*mqz_log_callback_t)(int32_t level, const char* tag, const char* text,
                                   void* user_data);

/* Installs the log sink (null: logging off); lines up to `level` (0..5) pass, 0 passes none.
 * Returns 0 or MQZ_ERR_LOG_SINK. */
int32_t mqz_set_log_callback(mqz_log_callback_t callback, int32_t level, void* user_data);
/* Starts the client or adds a reference to the running one: 0 or MQZ_ERR_START. */
int32_t mqz_start(void);
/* Gives one reference back; the last one stops the client. Always 0. */
int32_t mqz_stop(void);
/* Registers the topic and, for a server topic, subscribes it. The result comes later as event
 * 0, or events 1 and 4. */
int32_t mqz_subscribe(const MQZ_Topic* topic, void* user_data, mqz_client_callback_t callbacks);
/* Unregisters the topic; when it returns, none of its callbacks runs any more. */
int32_t mqz_unsubscribe(const MQZ_Topic* topic);
/* Publishes `size` bytes; `stream` is a MQZ_NAME_BUFFER_SIZE buffer or null, `urgent` non-zero
 * marks the publication urgent. */
int32_t mqz_publish(const char* data, uint32_t size, const MQZ_Topic* topic, const char* stream,
                    int32_t urgent);
/* Rebuilds the topic's connection to the record's `url`; its protocol state is kept. */
int32_t mqz_change_server_url(const MQZ_Topic* topic);
/* Uploads a resource; returns its request token (> 0) or an error code. */
int32_t mqz_save_resource(const char* data, uint32_t size, const MQZ_Topic* topic);
/* Downloads the resource named in the MQZ_NAME_BUFFER_SIZE buffer `name`; returns its request
 * token (> 0) or an error code. */
int32_t mqz_load_resource(const MQZ_Topic* topic, const char* name);

#ifdef __cplusplus
}
#endif

#endif /* MQZCLIENT_API_MQZ_CLIENT_H_ */
