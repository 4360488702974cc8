-- The team server's schema: run by `pm3200-cli server init` as the database's owner, in one
-- transaction. Every statement may run again: init creates what is missing and replaces the
-- functions, so a second run (or a run on an older schema) leaves the data as it was.
--
-- Clients (technicians) are login roles in the group role pm3200_technician. They may use the
-- schema and execute pm3200.push / pm3200.pull / pm3200.whoami; they have no right on any table.
-- The functions are SECURITY DEFINER: they run as the owner, find the caller's team from the
-- login (session_user), and check that the device pushing belongs to that login.

DO $roles$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_catalog.pg_roles WHERE rolname = 'pm3200_technician') THEN
        CREATE ROLE pm3200_technician NOLOGIN;
    END IF;
END
$roles$;

CREATE SCHEMA IF NOT EXISTS pm3200;
REVOKE ALL ON SCHEMA pm3200 FROM PUBLIC;
GRANT USAGE ON SCHEMA pm3200 TO pm3200_technician;

CREATE TABLE IF NOT EXISTS pm3200.schema_version (
    singleton boolean PRIMARY KEY DEFAULT true CHECK (singleton),
    version integer NOT NULL
);

CREATE TABLE IF NOT EXISTS pm3200.teams (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    name text NOT NULL CONSTRAINT teams_name_key UNIQUE,
    created_at timestamptz NOT NULL DEFAULT now()
);

-- The next sequence numbers of a team: a push locks its team's row, so sequence numbers become
-- visible in the order they were given (a reader never sees 2 before 1 is committed).
CREATE TABLE IF NOT EXISTS pm3200.team_counters (
    team_id bigint PRIMARY KEY REFERENCES pm3200.teams (id),
    last_seq bigint NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS pm3200.technicians (
    login name PRIMARY KEY,
    team_id bigint NOT NULL REFERENCES pm3200.teams (id),
    created_at timestamptz NOT NULL DEFAULT now()
);

-- A device (one results library) belongs to the technician who pushed from it first.
CREATE TABLE IF NOT EXISTS pm3200.devices (
    device_id uuid PRIMARY KEY,
    team_id bigint NOT NULL REFERENCES pm3200.teams (id),
    technician name NOT NULL REFERENCES pm3200.technicians (login),
    first_push_at timestamptz NOT NULL DEFAULT now()
);

-- One row per distinct record of a team. ident: SHA-256 of the record's identity in the library
-- (wavelength, linear power, logarithmic power, test time and which copy of those cells it is),
-- so the same reading downloaded on two laptops is one record. uid: the record id of the library
-- that pushed it first.
CREATE TABLE IF NOT EXISTS pm3200.records (
    team_id bigint NOT NULL,
    ident bytea NOT NULL,
    no bytea,
    wavelength bytea,
    linear_power bytea,
    log_power bytea,
    test_time bytea,
    description bytea,
    occurrence integer NOT NULL DEFAULT 1,
    uid text,
    first_device uuid NOT NULL,
    CONSTRAINT records_pkey PRIMARY KEY (team_id, ident)
);

-- Which device brought which record (the first time it was stored there).
-- Columns added after the first version of the schema.
ALTER TABLE pm3200.records ADD COLUMN IF NOT EXISTS occurrence integer NOT NULL DEFAULT 1;
ALTER TABLE pm3200.records ADD COLUMN IF NOT EXISTS uid text;

CREATE TABLE IF NOT EXISTS pm3200.sightings (
    team_id bigint NOT NULL,
    ident bytea NOT NULL,
    device_id uuid NOT NULL,
    technician name NOT NULL,
    seen_at_ms bigint NOT NULL,
    seq bigint NOT NULL,
    CONSTRAINT sightings_pkey PRIMARY KEY (team_id, ident, device_id)
);
CREATE UNIQUE INDEX IF NOT EXISTS sightings_seq ON pm3200.sightings (team_id, seq);

-- Edits of No. (column 0) and Description (column 5), append-only: the latest by edited_at_ms,
-- then device_id, is the cell's value.
CREATE TABLE IF NOT EXISTS pm3200.edits (
    team_id bigint NOT NULL,
    ident bytea NOT NULL,
    device_id uuid NOT NULL,
    technician name NOT NULL,
    col smallint NOT NULL CHECK (col IN (0, 5)),
    edited_at_ms bigint NOT NULL,
    text bytea NOT NULL,
    seq bigint NOT NULL,
    CONSTRAINT edits_pkey PRIMARY KEY (team_id, ident, device_id, col, edited_at_ms)
);
CREATE UNIQUE INDEX IF NOT EXISTS edits_seq ON pm3200.edits (team_id, seq);

-- "Delete from library" (kind 3) and "deleted in the meter" (kind 4) of a record by a device.
CREATE TABLE IF NOT EXISTS pm3200.removals (
    team_id bigint NOT NULL,
    ident bytea NOT NULL,
    device_id uuid NOT NULL,
    technician name NOT NULL,
    kind smallint NOT NULL CHECK (kind IN (3, 4)),
    at_ms bigint NOT NULL,
    seq bigint NOT NULL,
    CONSTRAINT removals_pkey PRIMARY KEY (team_id, ident, device_id, kind, at_ms)
);
CREATE UNIQUE INDEX IF NOT EXISTS removals_seq ON pm3200.removals (team_id, seq);

-- The tables written by every push carry no foreign keys (a check per row): only the push
-- function writes them, with the team and device it checked. Dropped where an earlier schema
-- had them.
ALTER TABLE pm3200.records DROP CONSTRAINT IF EXISTS records_team_id_fkey;
ALTER TABLE pm3200.sightings DROP CONSTRAINT IF EXISTS sightings_device_id_fkey;
ALTER TABLE pm3200.sightings DROP CONSTRAINT IF EXISTS sightings_team_id_ident_fkey;
ALTER TABLE pm3200.edits DROP CONSTRAINT IF EXISTS edits_device_id_fkey;
ALTER TABLE pm3200.removals DROP CONSTRAINT IF EXISTS removals_device_id_fkey;

-- Row-level security: a role that is given access to the tables one day (a report login of a
-- team, say) sees only its own team's rows. The functions run as the owner, which bypasses it.
CREATE OR REPLACE FUNCTION pm3200.caller_team() RETURNS bigint
    LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$ SELECT team_id FROM pm3200.technicians WHERE login = session_user $$;

DO $rls$
DECLARE
    t text;
BEGIN
    FOREACH t IN ARRAY ARRAY['team_counters', 'technicians', 'devices', 'records', 'sightings',
                             'edits', 'removals']
    LOOP
        EXECUTE format('ALTER TABLE pm3200.%I ENABLE ROW LEVEL SECURITY', t);
        EXECUTE format('DROP POLICY IF EXISTS team_only ON pm3200.%I', t);
        EXECUTE format('CREATE POLICY team_only ON pm3200.%I USING (team_id = pm3200.caller_team())',
                       t);
        EXECUTE format('REVOKE ALL ON pm3200.%I FROM PUBLIC, pm3200_technician', t);
    END LOOP;
    ALTER TABLE pm3200.teams ENABLE ROW LEVEL SECURITY;
    DROP POLICY IF EXISTS team_only ON pm3200.teams;
    CREATE POLICY team_only ON pm3200.teams USING (id = pm3200.caller_team());
    REVOKE ALL ON pm3200.teams, pm3200.schema_version FROM PUBLIC, pm3200_technician;
END
$rls$;

-- Who the caller is: the team's name and the login (for the client's status text).
CREATE OR REPLACE FUNCTION pm3200.whoami(OUT team text, OUT technician text)
    LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    SELECT t.name, session_user::text INTO team, technician
        FROM pm3200.technicians x JOIN pm3200.teams t ON t.id = x.team_id
        WHERE x.login = session_user;
    IF team IS NULL THEN
        RAISE EXCEPTION 'login % is no technician of a team', session_user
            USING ERRCODE = 'insufficient_privilege';
    END IF;
END
$$;

-- Functions whose arguments or results changed: dropped and made again below (with their
-- grants), in the same transaction.
DROP FUNCTION IF EXISTS pm3200.push(uuid, smallint[], bytea[], bigint[], bytea[], bytea[], bytea[],
                                    bytea[], bytea[], bytea[], smallint[], bytea[]);
DROP FUNCTION IF EXISTS pm3200.push_batch(smallint[], bytea[], bigint[], bytea[], bytea[], bytea[],
                                          bytea[], bytea[], bytea[], smallint[], bytea[]);
DROP FUNCTION IF EXISTS pm3200.pull(uuid, bigint, integer);
-- The changes of a push as rows: a function of their own until version 2 (which could not be
-- inlined: the push now reads its arrays in place).
DROP FUNCTION IF EXISTS pm3200.push_batch(smallint[], bytea[], bigint[], bytea[], bytea[], bytea[],
                                          bytea[], bytea[], bytea[], smallint[], bytea[], integer[],
                                          text[]);

-- A push: the changes of one device, in one transaction, each at most once however often the
-- same push is sent again. Parallel arrays, one element per change:
--   kinds 1 (the device stored the record: cells, description, at = when), 2 (an edit: col,
--   text, at), 3 (removed from the library at), 4 (deleted in the meter at).
-- Returns how many changes were new.
CREATE OR REPLACE FUNCTION pm3200.push(
    p_device uuid, p_kinds smallint[], p_idents bytea[], p_at_ms bigint[], p_no bytea[],
    p_wavelength bytea[], p_linear_power bytea[], p_log_power bytea[], p_test_time bytea[],
    p_description bytea[], p_cols smallint[], p_texts bytea[], p_occurrences integer[],
    p_uids text[])
    RETURNS bigint
    LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_team bigint;
    v_owner name;
    v_seq bigint;
    v_new bigint := 0;
    v_n integer := coalesce(array_length(p_kinds, 1), 0);
BEGIN
    SELECT team_id INTO v_team FROM pm3200.technicians WHERE login = session_user;
    IF v_team IS NULL THEN
        RAISE EXCEPTION 'login % is no technician of a team', session_user
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF p_device IS NULL THEN
        RAISE EXCEPTION 'no device id' USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF v_n > 5000 THEN
        RAISE EXCEPTION 'a push carries at most 5000 changes' USING ERRCODE = 'program_limit_exceeded';
    END IF;
    IF coalesce(array_length(p_idents, 1), 0) <> v_n OR coalesce(array_length(p_at_ms, 1), 0) <> v_n
       OR coalesce(array_length(p_no, 1), 0) <> v_n OR coalesce(array_length(p_wavelength, 1), 0) <> v_n
       OR coalesce(array_length(p_linear_power, 1), 0) <> v_n
       OR coalesce(array_length(p_log_power, 1), 0) <> v_n
       OR coalesce(array_length(p_test_time, 1), 0) <> v_n
       OR coalesce(array_length(p_description, 1), 0) <> v_n
       OR coalesce(array_length(p_cols, 1), 0) <> v_n OR coalesce(array_length(p_texts, 1), 0) <> v_n
       OR coalesce(array_length(p_occurrences, 1), 0) <> v_n
       OR coalesce(array_length(p_uids, 1), 0) <> v_n THEN
        RAISE EXCEPTION 'the arrays of a push differ in length' USING ERRCODE = 'invalid_parameter_value';
    END IF;

    -- A push is acknowledged only once it is on disk, whatever the server's default: a client
    -- moves its cursor on the reply, and a crash must not hand out the same numbers again.
    PERFORM set_config('synchronous_commit', 'on', true);
    -- The team's counter row, locked until the push commits.
    SELECT last_seq INTO v_seq FROM pm3200.team_counters WHERE team_id = v_team FOR UPDATE;

    INSERT INTO pm3200.devices (device_id, team_id, technician)
        VALUES (p_device, v_team, session_user)
        ON CONFLICT ON CONSTRAINT devices_pkey DO NOTHING;
    SELECT technician INTO v_owner FROM pm3200.devices WHERE device_id = p_device;
    IF v_owner <> session_user THEN
        RAISE EXCEPTION 'device % belongs to another technician', p_device
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF v_n = 0 THEN
        RETURN 0;
    END IF;

    IF array_position(p_kinds, NULL) IS NOT NULL OR array_position(p_idents, NULL) IS NOT NULL
       OR array_position(p_at_ms, NULL) IS NOT NULL
       OR EXISTS (SELECT FROM unnest(p_kinds, p_cols, p_texts) AS u(kind, col, text)
                  WHERE u.kind NOT IN (1, 2, 3, 4)
                     OR (u.kind = 2 AND (u.col IS NULL OR u.col NOT IN (0, 5) OR u.text IS NULL))) THEN
        RAISE EXCEPTION 'a change of the push is not valid' USING ERRCODE = 'invalid_parameter_value';
    END IF;

    -- One statement: the changes as rows; the records new to the team; the sightings, edits and
    -- removals this device had not pushed yet (each looked up by its key), numbered after the
    -- team's last number in the order of the push.
    WITH b AS MATERIALIZED (
        SELECT * FROM unnest(p_kinds, p_idents, p_at_ms, p_no, p_wavelength, p_linear_power,
                             p_log_power, p_test_time, p_description, p_cols, p_texts,
                             p_occurrences, p_uids)
             WITH ORDINALITY AS u(kind, ident, at_ms, no, wavelength, linear_power, log_power,
                                  test_time, description, col, text, occurrence, uid, ord)
    ), rec AS (
        INSERT INTO pm3200.records (team_id, ident, no, wavelength, linear_power, log_power,
                                    test_time, description, occurrence, uid, first_device)
        SELECT DISTINCT ON (b.ident) v_team, b.ident, b.no, b.wavelength, b.linear_power,
               b.log_power, b.test_time, b.description, coalesce(b.occurrence, 1), b.uid, p_device
        FROM b WHERE b.kind = 1 ORDER BY b.ident, b.ord
        ON CONFLICT ON CONSTRAINT records_pkey DO NOTHING
        RETURNING 1
    ), fresh AS MATERIALIZED (
        SELECT n.*, row_number() OVER (ORDER BY n.ord) AS rn FROM (
            SELECT DISTINCT ON (b.kind, b.ident, CASE WHEN b.kind = 2 THEN b.col END,
                                CASE WHEN b.kind <> 1 THEN b.at_ms END) b.*
            FROM b
            LEFT JOIN LATERAL (
                SELECT 1 AS hit FROM pm3200.sightings s
                WHERE b.kind = 1 AND s.team_id = v_team AND s.ident = b.ident
                  AND s.device_id = p_device
                UNION ALL
                SELECT 1 FROM pm3200.edits e
                WHERE b.kind = 2 AND e.team_id = v_team AND e.ident = b.ident
                  AND e.device_id = p_device AND e.col = b.col AND e.edited_at_ms = b.at_ms
                UNION ALL
                SELECT 1 FROM pm3200.removals x
                WHERE b.kind IN (3, 4) AND x.team_id = v_team AND x.ident = b.ident
                  AND x.device_id = p_device AND x.kind = b.kind AND x.at_ms = b.at_ms
                LIMIT 1) h ON true
            WHERE h.hit IS NULL
            ORDER BY b.kind, b.ident, CASE WHEN b.kind = 2 THEN b.col END,
                     CASE WHEN b.kind <> 1 THEN b.at_ms END, b.ord
        ) n
    ), s AS (
        INSERT INTO pm3200.sightings (team_id, ident, device_id, technician, seen_at_ms, seq)
        SELECT v_team, f.ident, p_device, session_user, f.at_ms, v_seq + f.rn
        FROM fresh f WHERE f.kind = 1
        ON CONFLICT ON CONSTRAINT sightings_pkey DO NOTHING
        RETURNING 1
    ), e AS (
        INSERT INTO pm3200.edits (team_id, ident, device_id, technician, col, edited_at_ms, text,
                                  seq)
        SELECT v_team, f.ident, p_device, session_user, f.col, f.at_ms, f.text, v_seq + f.rn
        FROM fresh f WHERE f.kind = 2
        ON CONFLICT ON CONSTRAINT edits_pkey DO NOTHING
        RETURNING 1
    ), r AS (
        INSERT INTO pm3200.removals (team_id, ident, device_id, technician, kind, at_ms, seq)
        SELECT v_team, f.ident, p_device, session_user, f.kind, f.at_ms, v_seq + f.rn
        FROM fresh f WHERE f.kind IN (3, 4)
        ON CONFLICT ON CONSTRAINT removals_pkey DO NOTHING
        RETURNING 1
    )
    SELECT (SELECT count(*) FROM fresh) INTO v_new;
    -- (rec, s, e and r run whether or not they are read.)

    UPDATE pm3200.team_counters SET last_seq = v_seq + v_new WHERE team_id = v_team;
    RETURN v_new;
END
$$;

-- A pull: the team's changes made by other devices after p_after, in sequence order, at most
-- p_limit of them, then one row of kind 0 whose seq is where the next pull starts. It is one
-- statement, so it reads one snapshot: every number up to that row's seq that another device
-- gave is in this reply or in an earlier one.
CREATE OR REPLACE FUNCTION pm3200.pull(p_device uuid, p_after bigint, p_limit integer)
    RETURNS TABLE (seq bigint, kind smallint, ident bytea, device_id uuid, technician text,
                   at_ms bigint, no bytea, wavelength bytea, linear_power bytea, log_power bytea,
                   test_time bytea, description bytea, col smallint, text bytea,
                   occurrence integer, uid text)
    LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_team bigint;
BEGIN
    SELECT x.team_id INTO v_team FROM pm3200.technicians x WHERE x.login = session_user;
    IF v_team IS NULL THEN
        RAISE EXCEPTION 'login % is no technician of a team', session_user
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF p_limit IS NULL OR p_limit < 1 OR p_limit > 50000 THEN
        RAISE EXCEPTION 'a pull reads 1 to 50000 changes' USING ERRCODE = 'invalid_parameter_value';
    END IF;
    RETURN QUERY
    WITH page AS (
        SELECT c.* FROM (
            (SELECT s.seq, 1::smallint AS kind, s.ident, s.device_id, s.technician::text,
                    s.seen_at_ms AS at_ms, NULL::smallint AS col, NULL::bytea AS text
             FROM pm3200.sightings s
             WHERE s.team_id = v_team AND s.seq > p_after AND s.device_id <> p_device
             ORDER BY s.seq LIMIT p_limit)
            UNION ALL
            (SELECT e.seq, 2::smallint, e.ident, e.device_id, e.technician::text, e.edited_at_ms,
                    e.col, e.text
             FROM pm3200.edits e
             WHERE e.team_id = v_team AND e.seq > p_after AND e.device_id <> p_device
             ORDER BY e.seq LIMIT p_limit)
            UNION ALL
            (SELECT x.seq, x.kind, x.ident, x.device_id, x.technician::text, x.at_ms, NULL, NULL
             FROM pm3200.removals x
             WHERE x.team_id = v_team AND x.seq > p_after AND x.device_id <> p_device
             ORDER BY x.seq LIMIT p_limit)
        ) c ORDER BY c.seq LIMIT p_limit
    ), head AS (
        SELECT CASE WHEN (SELECT count(*) FROM page) >= p_limit THEN (SELECT max(p.seq) FROM page p)
                    ELSE greatest(p_after, (SELECT k.last_seq FROM pm3200.team_counters k
                                             WHERE k.team_id = v_team)) END AS seq
    )
    SELECT q.* FROM (
        SELECT p.seq, p.kind, p.ident, p.device_id, p.technician, p.at_ms, r.no, r.wavelength,
               r.linear_power, r.log_power, r.test_time, r.description, p.col, p.text,
               r.occurrence, r.uid
        FROM page p LEFT JOIN pm3200.records r ON r.team_id = v_team AND r.ident = p.ident
        UNION ALL
        SELECT h.seq, 0::smallint, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,
               NULL, NULL, NULL, NULL FROM head h
    ) q ORDER BY q.kind = 0, q.seq;
END
$$;

REVOKE ALL ON FUNCTION pm3200.caller_team(), pm3200.whoami(),
    pm3200.push(uuid, smallint[], bytea[], bigint[], bytea[], bytea[], bytea[], bytea[], bytea[],
                bytea[], smallint[], bytea[], integer[], text[]),
    pm3200.pull(uuid, bigint, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION pm3200.whoami(),
    pm3200.push(uuid, smallint[], bytea[], bigint[], bytea[], bytea[], bytea[], bytea[], bytea[],
                bytea[], smallint[], bytea[], integer[], text[]),
    pm3200.pull(uuid, bigint, integer) TO pm3200_technician;
GRANT EXECUTE ON FUNCTION pm3200.caller_team() TO pm3200_technician;

-- The administrator's functions (`pm3200-cli server add-team / add-technician`), run by the
-- owner; technicians may not execute them. Names are quoted with format('%I').
CREATE OR REPLACE FUNCTION pm3200.add_team(p_name text) RETURNS boolean
    LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_id bigint;
BEGIN
    IF p_name IS NULL OR length(btrim(p_name)) = 0 THEN
        RAISE EXCEPTION 'a team needs a name' USING ERRCODE = 'invalid_parameter_value';
    END IF;
    INSERT INTO pm3200.teams (name) VALUES (p_name)
        ON CONFLICT ON CONSTRAINT teams_name_key DO NOTHING RETURNING id INTO v_id;
    IF v_id IS NULL THEN
        RETURN false;
    END IF;
    INSERT INTO pm3200.team_counters (team_id) VALUES (v_id)
        ON CONFLICT ON CONSTRAINT team_counters_pkey DO NOTHING;
    RETURN true;
END
$$;

-- p_verifier: the password as a SCRAM-SHA-256 verifier made by the client (the password itself
-- never reaches the server), or NULL to leave the role's password as it is.
CREATE OR REPLACE FUNCTION pm3200.add_technician(p_login text, p_team text, p_verifier text)
    RETURNS boolean
    LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_team bigint;
    v_old bigint;
    v_created boolean := false;
BEGIN
    IF p_login IS NULL OR length(p_login) = 0 OR octet_length(p_login) > 63
       OR p_login LIKE 'pg\_%' THEN
        RAISE EXCEPTION 'a login is 1 to 63 bytes and does not begin with pg_'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    IF p_verifier IS NOT NULL AND p_verifier NOT LIKE 'SCRAM-SHA-256$%' THEN
        RAISE EXCEPTION 'the password must come as a SCRAM-SHA-256 verifier'
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    SELECT id INTO v_team FROM pm3200.teams WHERE name = p_team;
    IF v_team IS NULL THEN
        RAISE EXCEPTION 'there is no team named %', p_team USING ERRCODE = 'no_data_found';
    END IF;
    SELECT team_id INTO v_old FROM pm3200.technicians WHERE login = p_login;
    IF v_old IS NOT NULL AND v_old <> v_team THEN
        RAISE EXCEPTION 'technician % belongs to another team', p_login
            USING ERRCODE = 'unique_violation';
    END IF;
    IF v_old IS NULL THEN
        IF EXISTS (SELECT FROM pg_catalog.pg_roles WHERE rolname = p_login) THEN
            RAISE EXCEPTION 'a role named % exists and is no technician', p_login
                USING ERRCODE = 'duplicate_object';
        END IF;
        EXECUTE format('CREATE ROLE %I LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE INHERIT', p_login);
        EXECUTE format('GRANT pm3200_technician TO %I', p_login);
        INSERT INTO pm3200.technicians (login, team_id) VALUES (p_login, v_team);
        v_created := true;
    END IF;
    IF p_verifier IS NOT NULL THEN
        EXECUTE format('ALTER ROLE %I PASSWORD %L', p_login, p_verifier);
    END IF;
    RETURN v_created;
END
$$;
REVOKE ALL ON FUNCTION pm3200.add_team(text), pm3200.add_technician(text, text, text) FROM PUBLIC;

INSERT INTO pm3200.schema_version (singleton, version) VALUES (true, 2)
    ON CONFLICT (singleton) DO UPDATE SET version = excluded.version;
