-- Remote values: one row, its version is the ETag.
CREATE TABLE remote_config (
  id boolean PRIMARY KEY DEFAULT true CHECK (id),
  body jsonb NOT NULL DEFAULT '{}',
  version bigint NOT NULL DEFAULT 1
);
INSERT INTO remote_config DEFAULT VALUES;

-- Analytics events, each id kept once however often its batch comes.
CREATE TABLE events (
  id text PRIMARY KEY,
  install text NOT NULL,
  name text NOT NULL,
  time_ms bigint NOT NULL,
  params jsonb NOT NULL DEFAULT '{}',
  received_at timestamptz NOT NULL DEFAULT now()
);

-- Counters the admin view reports (events sent again and kept once).
CREATE TABLE counters (
  name text PRIMARY KEY,
  value bigint NOT NULL DEFAULT 0
);
INSERT INTO counters (name) VALUES ('duplicates');

-- Messaging tokens: only their SHA-256, never the token itself.
CREATE TABLE tokens (
  hash bytea PRIMARY KEY,
  registered_at timestamptz NOT NULL DEFAULT now()
);

-- Messages for every registered install, in the order of their sequence.
CREATE TABLE messages (
  seq bigserial PRIMARY KEY,
  sender text NOT NULL,
  data jsonb NOT NULL DEFAULT '{}',
  created_at timestamptz NOT NULL DEFAULT now()
);
